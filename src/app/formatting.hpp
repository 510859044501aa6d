#pragma once
// Formatting: the language server lays out the document, or the selected lines, with the
// editor's tab width, and its edits come in as one undo step; with format_on_save in the
// project settings, saving formats first.
//
// A save never waits on the loop and never waits long: it goes on when the formatting answer
// comes or, at the latest, formatOnSaveBound after it was asked for, unformatted then and
// saying so; a failed or refused formatting saves the file as it is too.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/host.hpp"
#include "app/language_commands.hpp"
#include "platform/timer.hpp"

namespace zg::app {

inline constexpr std::chrono::milliseconds formatOnSaveBound{1000};

class Formatting {
 public:
  Formatting(Host& host, LanguageCommands& language);

  // Code ▸ Format document, Format selection (the cursor's line without a selection).
  void Document();
  void Selection();
  // Whether the active window shows a file and the server formats whole documents, ranges.
  bool Offered() const;
  bool RangeOffered() const;

  // Runs save once the document is formatted, when the project formats on save and the
  // server can; at once otherwise. Saves asked for while one waits go together.
  void BeforeSave(const std::shared_ptr<workspace::Document>& doc, std::function<void()> save);

 private:
  using Edits = std::vector<lsp::TextEdit>;
  void format(std::optional<lsp::Range> range);
  // Applies formatting edits to the document if its text is the one asked about.
  Result<void> apply(const AskedAbout& about, const Edits& edits);
  void finishSave(std::uint64_t id, const Result<Edits>& answer);
  lsp::FormattingOptions options(const workspace::Document& doc) const;

  struct saving {
    AskedAbout about;
    std::vector<std::function<void()>> saves;
    std::uint64_t serial = 0;
    std::unique_ptr<Timer> bound;
  };
  Host& host_;
  LanguageCommands& language_;
  std::map<std::uint64_t, saving> saving_;  // by document id
  std::uint64_t serial_ = 0;
};

}  // namespace zg::app
