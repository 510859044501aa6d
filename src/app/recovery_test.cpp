// Unsaved changes outliving the editor, as the user meets them: the journal of what is typed,
// gone once the text is saved or given up, and what an editor that ended without saving left
// offered back — Recover, Show and Discard — once, and never another running editor's.

#include <ctime>

#include "app/test_support.hpp"
#include "journal/format.hpp"
#include "journal/state_dir.hpp"
#include "journal/writer.hpp"
#include "ui/button.hpp"
#include "ui/label.hpp"

namespace zg::app {
namespace {

using testing::AppFixture;

// 2024-05-06 07:08 local time, in nanoseconds.
std::int64_t keptAt() {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 4;
  t.tm_mday = 6;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&t)) * 1'000'000'000;
}

class Recovery : public AppFixture {
 protected:
  std::string journalDir() const { return journal::JournalDir(journal::StateDir("zarvo-golo")); }
  // Another editor on this project that kept text for path ("" untitled); it goes (as a
  // killed editor goes, leaving its journal) unless kept alive.
  std::string leftBy(std::unique_ptr<journal::Writer>& editor, const std::string& path, const std::string& text,
                     const std::string& project = "") {
    editor = std::make_unique<journal::Writer>(journalDir(), journal::Writer::Callbacks{});
    // A nanosecond apart: offered in the order they were made, oldest first.
    journal::Header h{path.empty() ? "" : CanonicalPath(path), project.empty() ? dir_ : project, StampOf(path),
                      keptAt() + made_++, 1};
    auto id = editor->Begin(h, text);
    editor->Flush();
    return editor->FileOf(id);
  }
  std::string left(const std::string& path, const std::string& text, const std::string& project = "") {
    std::unique_ptr<journal::Writer> editor;
    std::string file = leftBy(editor, path, text, project);
    editor.reset();
    return file;
  }
  // The question on top, its lines joined.
  std::string question() {
    auto d = app_->topModal();
    if (!d || d->Title() != "Recover") return "";
    std::string text;
    for (const auto& c : d->Controls()) {
      if (auto* l = dynamic_cast<ui::Label*>(c.get())) text += (text.empty() ? "" : " ") + l->Text();
    }
    return text;
  }
  int buttons() {
    int n = 0;
    for (const auto& c : app_->topModal()->Controls()) n += dynamic_cast<ui::Button*>(c.get()) != nullptr;
    return n;
  }
  void settle() {
    run();
    app_->stateWriter().Flush();
  }
  std::string journalOf(const std::string& name) {
    auto doc = app_->documents().Find(path(name));
    return doc ? app_->recovery().Keeper().FileOf(*doc) : "";
  }
  std::string keptIn(const std::string& file) {
    auto c = journal::Decode(ReadFile(file).value_or(""));
    return c ? journal::Replay(*c) : "(no journal)";
  }

  int made_ = 0;  // journals left by other editors so far
};

TEST_F(Recovery, WhatIsTypedIsKeptUntilSavedOrGivenUp) {
  write("a.golo", "a\n");
  write("b.golo", "b\n");
  app_->Open(path("a.golo"));
  type(U"x");
  run();
  app_->Open(path("b.golo"));
  type(U"y");
  settle();
  std::string a = journalOf("a.golo"), b = journalOf("b.golo");
  EXPECT_EQ(keptIn(a), "xa\n");
  EXPECT_EQ(keptIn(b), "yb\n");
  EXPECT_FALSE(a.starts_with(dir_)) << "nothing is written into the project";

  key(Key::F2);  // b saved
  settle();
  EXPECT_FALSE(Exists(b));
  app_->desktop().Focus(app_->windowFor(path("a.golo")));
  key(Key::CtrlW);
  run();
  altKey(U'n');  // closed without saving
  settle();
  EXPECT_FALSE(Exists(a));
}

TEST_F(Recovery, RecoverMakesTheKeptTextTheUnsavedText) {
  write("a.golo", "on disk\n");
  std::string journal = left(path("a.golo"), "kept\n");
  app_->Open(path("a.golo"));
  run();
  EXPECT_EQ(question(), "Unsaved changes to a.golo from 2024-05-06 07:08 were kept. Recover them?");
  EXPECT_EQ(buttons(), 3);
  key(Key::Enter);  // Recover is the default
  settle();
  EXPECT_EQ(app_->modalCount(), 0u);
  EXPECT_EQ(view()->Buffer().Text(), "kept\n");
  EXPECT_EQ(title(), "a.golo *");
  EXPECT_EQ(read("a.golo"), "on disk\n");
  EXPECT_EQ(app_->status().Message(), "Recovered the unsaved changes to a.golo");
  EXPECT_FALSE(Exists(journal));
  EXPECT_EQ(keptIn(journalOf("a.golo")), "kept\n") << "kept on in this editor's own journal";
}

TEST_F(Recovery, ShowPutsTheKeptTextBesideTheFile) {
  write("a.golo", "on disk\n");
  std::string journal = left(path("a.golo"), "kept\n");
  app_->Open(path("a.golo"));
  run();
  altKey(U's');
  settle();
  ASSERT_EQ(app_->desktop().Count(), 2);
  auto file = app_->windowFor(path("a.golo"));
  auto kept = app_->desktop().Active();
  EXPECT_EQ(kept->Title(), "Untitled *");
  EXPECT_EQ(view()->Buffer().Text(), "kept\n");
  EXPECT_EQ(app_->documents().Find(path("a.golo"))->Buffer().Text(), "on disk\n");
  ui::Rect d = app_->desktopRect();
  EXPECT_EQ(file->Bounds(), (ui::Rect{d.X, d.Y, d.W / 2, d.H}));
  EXPECT_EQ(kept->Bounds(), (ui::Rect{d.X + d.W / 2, d.Y, d.W - d.W / 2, d.H}));
  EXPECT_FALSE(Exists(journal));
}

TEST_F(Recovery, DiscardThrowsTheKeptTextAway) {
  write("a.golo", "on disk\n");
  std::string journal = left(path("a.golo"), "kept\n");
  app_->Open(path("a.golo"));
  run();
  altKey(U'd');
  settle();
  EXPECT_EQ(view()->Buffer().Text(), "on disk\n");
  EXPECT_FALSE(view()->Buffer().Modified());
  EXPECT_FALSE(Exists(journal));
  EXPECT_EQ(journalOf("a.golo"), "");
}

TEST_F(Recovery, EscapeAsksAgainOnlyNextTime) {
  write("a.golo", "on disk\n");
  std::string journal = left(path("a.golo"), "kept\n");
  app_->Open(path("a.golo"));
  run();
  key(Key::Esc);
  run();
  key(Key::CtrlW);
  run();
  app_->Open(path("a.golo"));
  run();
  EXPECT_EQ(app_->modalCount(), 0u) << "asked once a session";
  EXPECT_TRUE(Exists(journal));
  app_.reset();
  app_ = std::make_unique<App>(*screen_, "zarvo-classic", testing::TestProfile(), dir_);
  app_->Open(path("a.golo"));
  run();
  EXPECT_NE(question(), "");
}

// Two editors on one file: the one running keeps its journal to itself; once it is gone
// without saving, the other offers what it kept.
TEST_F(Recovery, ALiveEditorsJournalIsNeverOffered) {
  write("a.golo", "on disk\n");
  std::unique_ptr<journal::Writer> other;
  std::string journal = leftBy(other, path("a.golo"), "theirs\n");
  app_->Open(path("a.golo"));
  app_->recovery().OfferLeftOver();
  run();
  EXPECT_EQ(app_->modalCount(), 0u);
  other.reset();
  key(Key::CtrlW);
  run();
  app_->Open(path("a.golo"));
  run();
  EXPECT_NE(question(), "");
  EXPECT_TRUE(Exists(journal));
}

TEST_F(Recovery, StartUpOffersTheProjectsTextsUntitledOnesAsWindowsOfTheirOwn) {
  write("a.golo", "on disk\n");
  std::string untitled = left("", "a draft");
  std::string named = left(path("a.golo"), "kept\n");
  std::string elsewhere = left("", "another project's draft", "/elsewhere");
  app_->recovery().OfferLeftOver();
  run();
  EXPECT_EQ(question(), "Unsaved changes to Untitled from 2024-05-06 07:08 were kept. Recover them?");
  EXPECT_EQ(buttons(), 2) << "Recover and Discard: there is no file to show it beside";
  key(Key::Enter);
  run();
  EXPECT_EQ(question(), "Unsaved changes to a.golo from 2024-05-06 07:08 were kept. Recover them?");
  key(Key::Enter);
  settle();
  EXPECT_EQ(app_->modalCount(), 0u);
  ASSERT_EQ(app_->desktop().Count(), 2);
  auto* draft = dynamic_cast<EditorPane*>(app_->paneOf(*app_->desktop().Windows()[0]));
  ASSERT_NE(draft, nullptr);
  EXPECT_EQ(draft->View().Buffer().Text(), "a draft");
  EXPECT_EQ(view()->Buffer().Text(), "kept\n");
  EXPECT_FALSE(Exists(untitled));
  EXPECT_FALSE(Exists(named));
  EXPECT_TRUE(Exists(elsewhere));
}

TEST_F(Recovery, HangUpSavesAreOfferedAndLikeTextsAskedAboutOnce) {
  write("a.golo", "on disk\n");
  write("a.golo.save", "kept\n");
  write("a.golo.save.1", "kept\n");
  std::string journal = left(path("a.golo"), "kept\n");
  write("b.golo", "same\n");
  write("b.golo.save", "same\n");
  app_->Open(path("a.golo"));
  run();
  EXPECT_NE(question(), "");
  key(Key::Enter);
  app_->Open(path("b.golo"));
  settle();
  EXPECT_EQ(app_->modalCount(), 0u) << "asked once; b.golo's says what the file says";
  EXPECT_EQ(app_->documents().Find(path("a.golo"))->Buffer().Text(), "kept\n");
  for (const auto& gone : {path("a.golo.save"), path("a.golo.save.1"), journal, path("b.golo.save")}) {
    EXPECT_FALSE(Exists(gone)) << gone;
  }
}

}  // namespace
}  // namespace zg::app
