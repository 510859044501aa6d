#pragma once
// Recovery: never losing what was typed. Every modified document keeps a journal of its
// unsaved changes (journal::Keeper), written off the loop by the state writer, so that a kill,
// a crash or a power cut loses a second of typing at most. What an editor that ended without
// saving left behind — its journals, and the .save files a hang-up writes beside the files —
// is offered back when its file is opened, and the project's at start-up (untitled texts
// among them, each into a window of its own):
//
//   "Unsaved changes to %s from %s were kept. Recover them?"
//
// Recover makes the kept text the document's unsaved text (the file on disk untouched), Show
// opens it beside the file in a window of its own, Discard throws it away. Each is asked once
// a session; Esc leaves it for another time. What the file already says is not asked about,
// and what several journals kept alike is asked about once.

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/host.hpp"
#include "journal/journal_file.hpp"
#include "journal/keeper.hpp"
#include "journal/writer.hpp"

namespace zg::app {

class Recovery {
 public:
  Recovery(Host& host, journal::Writer& writer);
  ~Recovery();
  Recovery(const Recovery&) = delete;
  Recovery& operator=(const Recovery&) = delete;

  // Once start-up has opened its files: what was kept for this project that no file opened
  // so far has offered.
  void OfferLeftOver();
  journal::Keeper& Keeper() { return keeper_; }

 private:
  enum class Choice { Recover, Show, Discard };
  // A text kept for a file (or an untitled one), and where it is kept.
  struct kept {
    std::string path;  // canonical; empty for an untitled text
    std::string text;
    std::int64_t when = 0;  // nanoseconds since the epoch
    // Journals hold their claim while asked about; .save files have none.
    std::vector<std::pair<std::string, std::optional<journal::Claim>>> sources;
  };

  void follow(const workspace::Event& e);
  void offerFor(const workspace::Document& doc);
  // Queues it unless it was asked about already, merging it with a like one; what the file
  // already says goes without asking.
  void consider(kept k, const std::string& current);
  void askNext();
  void act(kept& k, Choice choice);
  void removeSources(kept& k);
  std::string nameOf(const kept& k) const;

  Host& host_;
  journal::Writer& writer_;
  journal::Keeper keeper_;
  std::string journalDir_;
  std::uint64_t subscription_ = 0;
  std::deque<kept> waiting_;
  bool asking_ = false;
  std::set<std::string> asked_;  // the journals and .save files offered this session
};

}  // namespace zg::app
