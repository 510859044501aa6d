#include "workspace/workspace_edit.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "lsp/columns.hpp"
#include "platform/files.hpp"
#include "platform/thread.hpp"
#include "workspace/documents.hpp"

namespace zg::workspace {

namespace {

// One file's edits, checked: rune positions, sorted from the end so that applying one does
// not move the next.
struct Planned {
  std::string path;
  std::shared_ptr<Document> doc;           // the open document, or
  std::shared_ptr<buffer::Buffer> loaded;  // the file read into a buffer of its own
  std::vector<TextEdit> edits;
};

buffer::Position toRunes(const buffer::Buffer& text, buffer::Position p, Columns units) {
  if (p.Line < 0) return {0, 0};
  if (p.Line >= text.LineCount()) return text.Clamp({p.Line, 0});
  if (units == Columns::UTF16) p.Col = lsp::UTF16ToRune(text.Line(p.Line), p.Col);
  return text.Clamp(p);
}

Result<std::vector<TextEdit>> checkEdits(const buffer::Buffer& text, const FileEdit& fe, Columns units) {
  std::vector<TextEdit> edits;
  edits.reserve(fe.Edits.size());
  for (const auto& e : fe.Edits) {
    buffer::Range r{toRunes(text, e.Range.Start, units), toRunes(text, e.Range.End, units)};
    if (r.End.Before(r.Start)) return Fail(Error(fmt::format("{}: an edit ends before it starts", fe.Path)));
    edits.push_back({r, e.NewText});
  }
  std::stable_sort(edits.begin(), edits.end(),
                   [](const TextEdit& a, const TextEdit& b) { return b.Range.Start.Before(a.Range.Start); });
  for (std::size_t i = 1; i < edits.size(); ++i) {
    // edits[i] starts at or before edits[i - 1]: it must end at or before that one's start.
    if (edits[i - 1].Range.Start.Before(edits[i].Range.End)) {
      return Fail(Error(fmt::format("{}: two edits overlap (line {})", fe.Path, edits[i].Range.End.Line + 1)));
    }
  }
  return edits;
}

// What the checks believe of the file system as the changes go, so that an edit of a file
// created or renamed earlier in the same edit is checked against the text it will have.
class Simulation {
 public:
  // Where a path's text comes from at this point of the edit.
  struct Source {
    bool exists = false;
    std::shared_ptr<Document> doc;  // an open document (possibly renamed to this path)
    std::string diskPath;           // else a file to read (possibly under its old name)
  };

  explicit Simulation(Documents& docs) : docs_(docs) {}

  Source Of(const std::string& path) const {
    auto it = state_.find(CanonicalPath(path));
    if (it != state_.end()) return it->second;
    auto doc = docs_.Find(path);
    return {doc != nullptr || zg::Exists(path), doc, path};
  }
  bool Exists(const std::string& path) const { return Of(path).exists; }
  void Create(const std::string& path) { state_[CanonicalPath(path)] = {true, nullptr, ""}; }
  void Rename(const std::string& from, const std::string& to) {
    state_[CanonicalPath(to)] = Of(from);
    state_[CanonicalPath(from)] = {};
  }
  void Delete(const std::string& path) { state_[CanonicalPath(path)] = {}; }

 private:
  Documents& docs_;
  std::map<std::string, Source> state_;
};

Result<Planned> planFile(Simulation& sim, const FileEdit& fe, Columns units) {
  Simulation::Source source = sim.Of(fe.Path);
  if (!source.exists) return Fail(Error(fmt::format("{}: no such file", fe.Path)));
  Planned plan{fe.Path, source.doc, nullptr, {}};
  const buffer::Buffer* text = nullptr;
  if (plan.doc) {
    text = &plan.doc->Buffer();
  } else {
    // A file created by this edit starts empty.
    auto opened = source.diskPath.empty() ? Result<buffer::Buffer>(buffer::Buffer()) : buffer::Buffer::Open(source.diskPath);
    if (!opened) return Fail(opened.error());
    plan.loaded = std::make_shared<buffer::Buffer>(std::move(*opened));
    text = plan.loaded.get();
  }
  auto edits = checkEdits(*text, fe, units);
  if (!edits) return Fail(edits.error());
  plan.edits = std::move(*edits);
  return plan;
}

Result<void> checkOperation(Simulation& sim, const Change& change) {
  if (const auto* c = std::get_if<CreateFile>(&change)) {
    bool exists = sim.Exists(c->Path);
    if (exists && !c->Overwrite && !c->IgnoreIfExists) return Fail(Error(fmt::format("{}: already exists", c->Path)));
    if (!exists || c->Overwrite) sim.Create(c->Path);
  } else if (const auto* r = std::get_if<RenameFile>(&change)) {
    if (!sim.Exists(r->From)) return Fail(Error(fmt::format("{}: no such file", r->From)));
    bool exists = sim.Exists(r->To);
    if (exists && !r->Overwrite && !r->IgnoreIfExists) return Fail(Error(fmt::format("{}: already exists", r->To)));
    if (!exists || r->Overwrite) sim.Rename(r->From, r->To);
  } else if (const auto* d = std::get_if<DeleteFile>(&change)) {
    if (!sim.Exists(d->Path) && !d->IgnoreIfNotExists) return Fail(Error(fmt::format("{}: no such file", d->Path)));
    if (IsDirectory(d->Path) && !d->Recursive) return Fail(Error(fmt::format("{}: is a folder", d->Path)));
    sim.Delete(d->Path);
  }
  return {};
}

Result<void> fsResult(const std::error_code& ec, const std::string& what) {
  if (!ec) return {};
  return Fail(Error(fmt::format("{}: {}", what, ec.message())));
}

Result<void> runOperation(Documents& docs, const Change& change) {
  if (const auto* c = std::get_if<CreateFile>(&change)) {
    if (zg::Exists(c->Path) && !c->Overwrite) return {};
    return WriteFileAtomic(c->Path, "");
  }
  if (const auto* r = std::get_if<RenameFile>(&change)) {
    if (zg::Exists(r->To) && !r->Overwrite) return {};
    std::error_code ec;
    std::filesystem::rename(r->From, r->To, ec);
    if (ec) return fsResult(ec, "rename " + r->From);
    if (auto doc = docs.Find(r->From)) {
      std::string before = doc->Buffer().Path();
      doc->Buffer().SetPath(r->To);
      docs.Saved(doc, before, false);
    }
    return {};
  }
  if (const auto* d = std::get_if<DeleteFile>(&change)) {
    if (!zg::Exists(d->Path)) return {};
    std::error_code ec;
    if (d->Recursive) {
      std::filesystem::remove_all(d->Path, ec);
    } else {
      std::filesystem::remove(d->Path, ec);
    }
    return fsResult(ec, "delete " + d->Path);
  }
  return {};
}

// Writes the files changed on disk. Each write syncs its file before it replaces the old one,
// which is most of its time, so a batch of them goes on a few threads at once.
constexpr std::size_t maxWriters = 8;

Result<void> writeAll(const std::vector<Planned*>& files) {
  std::vector<Result<void>> results(files.size());
  std::size_t writers = std::min(maxWriters, files.size());
  {
    std::vector<std::jthread> threads;
    for (std::size_t w = 1; w < writers; ++w) {
      threads.push_back(StartThread([&, w] {
        for (std::size_t i = w; i < files.size(); i += writers) results[i] = files[i]->loaded->SaveAs(files[i]->path);
      }));
    }
    for (std::size_t i = 0; i < files.size(); i += std::max<std::size_t>(writers, 1)) {
      results[i] = files[i]->loaded->SaveAs(files[i]->path);
    }
  }
  for (auto& r : results) {
    if (!r) return r;
  }
  return {};
}

}  // namespace

Result<Applied> Apply(Documents& documents, const WorkspaceEdit& edit) {
  // First every check, so that a refusal changes nothing.
  Simulation sim(documents);
  std::vector<std::optional<Planned>> plans;
  for (const auto& change : edit.Changes) {
    if (const auto* fe = std::get_if<FileEdit>(&change)) {
      auto plan = planFile(sim, *fe, edit.Units);
      if (!plan) return Fail(plan.error());
      plans.push_back(std::move(*plan));
    } else {
      if (auto ok = checkOperation(sim, change); !ok) return Fail(ok.error());
      plans.push_back(std::nullopt);
    }
  }

  Applied applied;
  std::vector<std::shared_ptr<Document>> grouped;
  auto endGroups = [&] {
    for (const auto& d : grouped) d->Buffer().EndUndoGroup();
  };
  // Files changed on disk are written together, before the next file operation, which may
  // move or remove them, and at the end.
  std::vector<Planned*> unwritten;
  auto write = [&]() -> Result<void> {
    auto written = writeAll(unwritten);
    unwritten.clear();
    return written;
  };
  for (std::size_t i = 0; i < edit.Changes.size(); ++i) {
    if (!plans[i]) {
      auto ok = write();
      if (ok) ok = runOperation(documents, edit.Changes[i]);
      if (!ok) {
        endGroups();
        return Fail(ok.error());
      }
      continue;
    }
    Planned& plan = *plans[i];
    if (plan.edits.empty()) continue;
    buffer::Buffer* target = plan.doc ? &plan.doc->Buffer() : plan.loaded.get();
    if (plan.doc && std::find(grouped.begin(), grouped.end(), plan.doc) == grouped.end()) {
      // One undo step for everything this edit does to the document.
      plan.doc->Buffer().BeginUndoGroup();
      grouped.push_back(plan.doc);
    }
    for (const auto& e : plan.edits) target->ReplaceRange(e.Range.Start, e.Range.End, e.NewText);
    applied.Edits += static_cast<int>(plan.edits.size());
    ++applied.Files;
    if (!plan.doc) unwritten.push_back(&plan);
  }
  auto written = write();
  endGroups();
  if (!written) return Fail(written.error());
  return applied;
}

}  // namespace zg::workspace
