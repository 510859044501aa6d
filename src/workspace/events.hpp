#pragma once
// What the workspace announces: documents opened, changed, saved, renamed and closed, and
// project files read again. Each is announced once; a document's changes are announced once
// per turn of the loop however many edits it took, so a listener does its work once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "workspace/project.hpp"

namespace zg::workspace {

class Document;

enum class EventKind { Opened, Changed, Saved, Renamed, Closed, ProjectFileChanged };

struct Event {
  EventKind Kind;
  std::shared_ptr<Document> Doc;  // null for ProjectFileChanged
  // Saved and Renamed: the path before (empty when it was untitled); Saved: whether the save
  // created the file.
  std::string PreviousPath;
  bool Created = false;
  // ProjectFileChanged: which file was read again.
  ProjectFile File = ProjectFile::Settings;
};

using EventListener = std::function<void(const Event&)>;

}  // namespace zg::workspace
