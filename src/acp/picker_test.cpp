/*
 * Runs the picker the way a view does: text goes into a box, Allow lifts a dismissal, Refresh
 * works out the choices, and then keys, drawing or clicks act on them. The fixture keeps these
 * parts together and counts file fetches, which is how the caching is observed. Drawing is checked
 * on a screen in memory, by its text and by the theme key of single cells.
 */
#include "acp/picker.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "acp/view_test_support.hpp"
#include "platform/screen.hpp"
#include "platform/unicode.hpp"
#include "ui/painter.hpp"

namespace zg::acp {
namespace {

using testing::KeyAt;
using testing::Trimmed;

// "Review" has a capital, to show that case is ignored, and an input hint, to show the added
// space; "reset" has no description.
const std::vector<Command> commands = {
    {"help", "Shows help", std::nullopt},
    {"Review", "Reviews a change", std::string("branch")},
    {"reset", "", std::nullopt},
};

std::vector<std::string> labels(const Picker& picker) {
  std::vector<std::string> out;
  for (const Choice& c : picker.Choices()) out.push_back(c.Label);
  return out;
}

struct Fixture {
  InputBox box;
  Picker picker;
  std::vector<Mention> files;
  int fetches = 0;
  bool onInput = true;

  // Does not call Allow, so a test can see that a dismissal outlasts a refresh.
  void refresh() {
    picker.Refresh(
        box, onInput, [] { return commands; },
        [this] {
          // A refresh served from the cached list leaves this count as it is.
          ++fetches;
          return files;
        });
  }
  // Types text and refreshes, as the view does around a key.
  void type(std::u32string_view text) {
    box.Type(text);
    picker.Allow();
    refresh();
  }
};

TEST(Picker, OffersCommandsOnlyForASlashAtTheVeryStart) {
  Fixture f;
  f.type(U"/re");
  EXPECT_EQ(labels(f.picker), (std::vector<std::string>{"/Review", "/reset"})) << "prefix, ignoring case";
  const Choice& review = f.picker.Choices()[0];
  EXPECT_EQ(review.Detail, "Reviews a change");
  EXPECT_EQ(review.Hint, "branch");
  EXPECT_EQ(review.Insert, "/Review ") << "a command taking input is followed by a space";
  EXPECT_EQ(f.picker.Choices()[1].Insert, "/reset");

  // Each text breaks one condition: the word starts later in the line, is on the second line, or
  // follows a leading space.
  for (std::string text : {"say /he", "first\n/he", " /he"}) {
    Fixture g;
    g.box.SetInput(text);
    g.refresh();
    EXPECT_TRUE(g.picker.Choices().empty()) << text;
  }
  f.onInput = false;
  f.refresh();
  EXPECT_TRUE(f.picker.Choices().empty()) << "nothing in reading mode";
}

TEST(Picker, ListsFilesWhoseBaseNameStartsWithTheWordFirst) {
  Fixture f;
  // Two base names start with "mai" in some case, one path holds it only in a directory, and one
  // not at all. Within each group the order given here is kept.
  f.files = {{"src/amain/x.golo", "/p/src/amain/x.golo"},
             {"docs/MAIN.md", "/p/docs/MAIN.md"},
             {"lib/util.golo", "/p/lib/util.golo"},
             {"main.golo", "/p/main.golo"}};
  f.type(U"see @mai");
  EXPECT_EQ(labels(f.picker), (std::vector<std::string>{"@docs/MAIN.md", "@main.golo", "@src/amain/x.golo"}));
  EXPECT_EQ(f.picker.Choices()[1].Insert, "@main.golo ");
  f.type(U"n");
  EXPECT_EQ(f.fetches, 1) << "the list is kept while the word goes on";
  // The word is now "@mainzzz", which matches no file, and that drops the cached list.
  f.type(U"zzz");
  EXPECT_TRUE(f.picker.Choices().empty());
  f.box.SetInput("@");
  f.picker.Allow();
  f.refresh();
  EXPECT_EQ(f.fetches, 2) << "dropped when nothing matched, so fetched afresh";
  EXPECT_EQ(f.picker.Choices().size(), 4u);

  // More files than are offered for one word, all of them matching.
  Fixture many;
  for (int i = 0; i < 250; ++i) many.files.push_back({"f" + std::to_string(i), ""});
  many.type(U"@f");
  EXPECT_EQ(many.picker.Choices().size(), static_cast<std::size_t>(pickerMaxChoices));
}

TEST(Picker, KeysTakeMoveAndDismiss) {
  Fixture f;
  // More choices than the eight rows shown, so that the page keys have somewhere to go.
  for (int i = 0; i < 12; ++i) f.files.push_back({"file" + std::to_string(i), ""});
  f.type(U"@file");
  ASSERT_EQ(f.picker.Choices().size(), 12u);
  EXPECT_TRUE(f.picker.HandleKey(KeyEvent::Of(Key::Up), f.box));
  EXPECT_EQ(f.picker.Selected(), 0) << "clamped at the top";
  f.picker.HandleKey(KeyEvent::Of(Key::PgDn), f.box);
  // Two pages from 0 would be 16, past the last index, 11.
  f.picker.HandleKey(KeyEvent::Of(Key::PgDn), f.box);
  EXPECT_EQ(f.picker.Selected(), 11) << "clamped at the bottom";
  f.picker.HandleKey(KeyEvent::Of(Key::PgUp), f.box);
  // 11 - 8 = 3, and one down is 4.
  f.picker.HandleKey(KeyEvent::Of(Key::Down), f.box);
  EXPECT_EQ(f.picker.Selected(), 4);
  // A character is not a picker key, so it is left for the caller to type.
  EXPECT_FALSE(f.picker.HandleKey(KeyEvent::Char(U'x'), f.box));
  EXPECT_TRUE(f.picker.HandleKey(KeyEvent::Of(Key::Tab), f.box));
  EXPECT_EQ(f.box.Text(), "@file4 ");

  // Enter completes a partial word, and is left alone on a complete one.
  Fixture g;
  g.type(U"/hel");
  EXPECT_TRUE(g.picker.HandleKey(KeyEvent::Of(Key::Enter), g.box));
  EXPECT_EQ(g.box.Text(), "/help");
  // Needed before the next Enter: until then the picker still holds "/hel" as the typed word and
  // would complete it again.
  g.refresh();
  ASSERT_EQ(labels(g.picker), std::vector<std::string>{"/help"});
  EXPECT_FALSE(g.picker.HandleKey(KeyEvent::Of(Key::Enter), g.box));
  EXPECT_FALSE(g.picker.HandleKey(KeyEvent::Of(Key::Enter, ModAlt), g.box));

  // Esc hides it until the text changes.
  EXPECT_TRUE(g.picker.HandleKey(KeyEvent::Of(Key::Esc), g.box));
  // Refreshed without Allow, so the picker stays hidden although "/help" still matches.
  g.refresh();
  EXPECT_TRUE(g.picker.Choices().empty());
  EXPECT_FALSE(g.picker.HandleKey(KeyEvent::Of(Key::Tab), g.box));
  // Leaves "/hel", which still has "/help" as its one match.
  g.box.DeleteBackward();
  g.picker.Allow();
  g.refresh();
  EXPECT_EQ(labels(g.picker), std::vector<std::string>{"/help"});
}

TEST(Picker, DrawsAFramedListAboveTheRuleAndTakesClicks) {
  Fixture f;
  f.type(U"/");
  // Twelve rows, of which the first eight are passed as the transcript, so the rows below must
  // stay free of the picker.
  MemoryScreen screen(30, 12);
  ui::Painter p(screen);
  f.picker.Draw(p, testing::viewKeyed().Get(), 8);
  // Three choices: five rows high, bottom on row 7; the widest text, 35 long, cut to the 30 columns there are.
  EXPECT_EQ(f.picker.Bounds(), (ui::Rect{0, 3, 30, 5}));
  EXPECT_EQ(Trimmed(screen, 3), "┌─ commands ─────────────────┐");
  EXPECT_EQ(Trimmed(screen, 4), "│/help  Shows help           │");
  EXPECT_EQ(Trimmed(screen, 5), "│/Review  Reviews a change  <│");
  EXPECT_EQ(Trimmed(screen, 7), "└────────────────────────────┘");
  EXPECT_EQ(KeyAt(screen, 1, 4), "completion.selected");
  // The last column inside the frame, past the end of the text: the selected style fills the whole
  // row.
  EXPECT_EQ(KeyAt(screen, 28, 4), "completion.selected");
  EXPECT_EQ(KeyAt(screen, 1, 5), "completion.item");
  EXPECT_EQ(KeyAt(screen, 9, 5), "completion.detail");
  EXPECT_EQ(KeyAt(screen, 0, 3), "completion.frame");
  EXPECT_EQ(Trimmed(screen, 2), "") << "nothing above it";

  EXPECT_TRUE(f.picker.Click(5, 3, f.box)) << "the border is taken";
  EXPECT_EQ(f.box.Text(), "/");
  // The bounds cover rows 3 to 7, so row 8 is the first one below.
  EXPECT_FALSE(f.picker.Click(5, 8, f.box));
  // Row 6 is index 6 - 3 - 1 = 2, the third choice.
  EXPECT_TRUE(f.picker.Click(3, 6, f.box));
  EXPECT_EQ(f.box.Text(), "/reset");

  // Too little room: not drawn, and no bounds to click.
  f.box.SetInput("/");
  f.refresh();
  // The earlier drawing left bounds behind; this call has to empty them although it draws nothing.
  f.picker.Draw(p, testing::viewKeyed().Get(), 2);
  EXPECT_TRUE(f.picker.Bounds().IsEmpty());
  EXPECT_FALSE(f.picker.Click(0, 0, f.box));
}

TEST(Picker, KeepsTheSelectionInSightWhenFewerRowsFit) {
  Fixture f;
  for (int i = 0; i < 20; ++i) f.files.push_back({"n" + std::to_string(i), ""});
  f.type(U"@n");
  // Index 7 still fits the eight rows that the keys scroll by, so top_ stays 0 here and it is Draw
  // that must scroll.
  for (int i = 0; i < 7; ++i) f.picker.HandleKey(KeyEvent::Of(Key::Down), f.box);
  MemoryScreen screen(30, 6);
  f.picker.Draw(ui::Painter(screen), testing::viewKeyed().Get(), 5);  // three choice rows
  // The labels are short, so the width is the minimum, 24.
  EXPECT_EQ(f.picker.Bounds(), (ui::Rect{0, 0, 24, 5}));
  // Row 3 is the last choice row, so the selection sits at the bottom of the three.
  EXPECT_EQ(Trimmed(screen, 3), "│@n7                   │");
  EXPECT_EQ(KeyAt(screen, 1, 3), "completion.selected");
  EXPECT_EQ(Trimmed(screen, 0), "┌─ files ──────────────┐");
}

}  // namespace
}  // namespace zg::acp
