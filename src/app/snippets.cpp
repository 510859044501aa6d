// The Snippets menu and inserting a snippet at the cursor.

#include "app/app.hpp"
#include "ui/draw.hpp"
#include "snippets/snippets.hpp"
#include "syntax/registry.hpp"

namespace zg::app {

// Empty without an active view; otherwise the path and the first line together decide.
std::string App::snippetLanguage() const {
  auto* v = activeView();
  if (!v) return {};
  return syntax::LanguageOf(v->Buffer().Path(), v->Buffer().Line(0));
}

ui::MenuItems App::snippetItems() {
  ui::MenuItems items;
  const auto& list = project_->Snippets();
  if (!list) {
    // The condition is false at all times, so this entry is only a notice. The entries for the
    // snippets file still follow it.
    items.push_back(ui::MenuItem::NewItem("Cannot read snippets", "", {}, [] { return false; }));
  } else {
    for (const auto& group : list->Groups(snippetLanguage())) {
      ui::MenuItems sub;
      for (const auto& snippet : group.Snippets) {
        // The body is copied into the action, which runs after this loop and so must not refer to
        // the list.
        sub.push_back(ui::MenuItem::NewItem(snippet.Name, "", [this, body = snippet.Body] { InsertSnippet(body); },
                                            [this] { return hasWindow(); }));
      }
      items.push_back(ui::MenuItem::NewSubmenu(group.Name, std::move(sub)));
    }
  }
  if (!items.empty()) items.push_back(ui::MenuItem::NewSeparator());
  // This entry and the next have opposite conditions, so just one of them applies at a time.
  items.push_back(ui::MenuItem::NewItem("~C~reate snippets file", "", [this] { CreateSnippets(); },
                                        [this] { return !HasProjectSnippets(); }));
  items.push_back(ui::MenuItem::NewItem("~O~pen snippets file", "", [this] { OpenSnippets(); },
                                        [this] { return HasProjectSnippets(); }));
  return items;
}

void App::InsertSnippet(const std::string& body) {
  auto* v = activeView();
  if (!v) return;
  v->InsertSnippet(body);
  // The completion list was made for the text before the insertion, so it is taken down.
  completion_.Box().Hide();
  Message("Snippet inserted");
}

bool App::HasProjectSnippets() const { return project_->HasSnippets(); }

// The hint repeats the label of the menu's create entry; change the two together.
App::projectFile App::snippetsFile() const {
  return {"Snippets", profile_.ProjectDir() + "/snippets.toml",
          "Snippets ▸ " + ui::PlainLabel("~C~reate snippets file"), workspace::ProjectFile::Snippets};
}

void App::CreateSnippets() {
  createProjectFile("Snippets", [this](const std::string& dir) { return snippets::Create(dir, profile_); },
                    snippets::ErrExists);
}

void App::OpenSnippets() { openProjectFile(snippetsFile()); }

}  // namespace zg::app
