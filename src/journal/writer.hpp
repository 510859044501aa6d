#pragma once
// Writer: the thread that keeps the journals and the editor's other state files on disk, so
// that the loop never waits for the disk. The loop hands it work in order (a journal begun,
// changes appended, a journal ended, a file removed or written) and goes on at once; the
// thread gathers what comes within batchInterval into one batch, syncs at most every
// syncInterval, and starts a journal over from its text once its changes outgrow it.
//
// A journal begun from a file reads the file's bytes itself, checking that the file is still
// as the loop last saw it; when it is not, it asks for the text instead (OnTextWanted) and
// drops changes until Restart brings it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "journal/format.hpp"
#include "journal/journal_file.hpp"
#include "platform/files.hpp"

namespace zg::journal {

using JournalId = std::uint64_t;

// Changes reach the disk at most this long after they are handed over, and are synced at most
// this often.
inline constexpr auto batchInterval = std::chrono::milliseconds(50);
inline constexpr auto syncInterval = std::chrono::milliseconds(200);
// Changes are folded into a new base once they are larger than the base and than this.
inline constexpr std::size_t compactAfter = 1 << 20;

// The base of a journal: the file as it was at Stamp (the file is read by the writer), or a
// text given as it is.
struct FileBase {
  std::string Path;
  FileStamp Stamp;
};
using Base = std::variant<FileBase, std::string>;

class Writer {
 public:
  struct Callbacks {
    // On the writer's thread: the journal's file changed before it could be read; hand its
    // text to Restart.
    std::function<void(JournalId)> OnTextWanted;
    // On the writer's thread: a write failed (said once until writing works again).
    std::function<void(const std::string&)> OnError;
  };

  // Journals go in dir, which is made (mode 0700) when first needed; an empty dir keeps
  // nothing.
  Writer(std::string dir, Callbacks callbacks);
  // Writes everything handed over, then stops.
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  bool Enabled() const { return !dir_.empty(); }
  const std::string& Dir() const { return dir_; }

  // A new journal of the document with header.Path (empty when untitled); its file's path.
  JournalId Begin(const Header& header, Base base);
  void Append(JournalId id, Frame frame);
  // The journal starts over from text.
  void Restart(JournalId id, std::string text);
  // The journal goes: its text is saved, or given up on purpose.
  void End(JournalId id);
  // The file the journal is kept in.
  std::string FileOf(JournalId id) const;

  // Removes a file once everything handed over before is on disk (and every journal begun
  // has its text); a claim is let go after.
  void Remove(std::string path, std::optional<Claim> claim = std::nullopt);
  // Replaces a state file atomically, mode 0600.
  void Write(std::string path, std::string bytes);

  // Waits until everything handed over so far is written and synced (tests, the way out).
  void Flush();

 private:
  struct beginOp {
    JournalId id;
    std::string name;
    Header header;
    Base base;
  };
  struct appendOp {
    JournalId id;
    Frame frame;
  };
  struct restartOp {
    JournalId id;
    std::string text;
  };
  struct endOp {
    JournalId id;
  };
  struct removeOp {
    std::string path;
    std::optional<Claim> claim;
  };
  struct writeOp {
    std::string path;
    std::string bytes;
  };
  using op = std::variant<beginOp, appendOp, restartOp, endOp, removeOp, writeOp>;

  // A journal as the thread keeps it.
  struct open {
    std::string name;  // the file's, in dir_
    Header header;
    UniqueFd file;
    std::int64_t size = 0;      // bytes written
    std::int64_t baseSize = 0;  // of them the start (magic and header), when it was written
    bool dirty = false;         // written since last synced
    bool waiting = false;       // for Restart
  };

  void submit(op o);
  void run(std::stop_token stop);
  void process(op& o);
  void begin(beginOp& o);
  bool start(open& j, std::string_view base);
  bool start(open& j, Start& s, const std::function<Result<std::int64_t>(int fd)>& writeBase);
  void append(appendOp& o);
  void compact(open& j);
  void syncDirty();
  void removeDeferred();
  bool ensureDir();
  void failed(const std::string& what, const Error& err);
  void succeeded() { failing_ = false; }

  const std::string dir_;
  const std::string instance_;  // names this editor's journals apart from another's
  Callbacks callbacks_;

  mutable std::mutex mu_;
  std::condition_variable_any cv_;
  std::deque<op> queue_;
  std::map<JournalId, std::string> names_;
  std::uint64_t submitted_ = 0;  // ops handed over
  std::uint64_t completed_ = 0;  // ops written and synced
  int flushing_ = 0;             // callers waiting in Flush
  bool gathering_ = false;       // awake, gathering a batch: handing over needs no wake
  JournalId nextId_ = 1;

  // The thread's own.
  std::map<JournalId, open> journals_;
  std::vector<removeOp> deferred_;  // removals waiting for journals to get their text
  bool dirMade_ = false;
  bool failing_ = false;
  std::chrono::steady_clock::time_point lastSync_{};

  std::jthread thread_;
};

}  // namespace zg::journal
