#include "app/search_places.hpp"

#include "app/jump_history.hpp"
#include "editor/view.hpp"
#include "platform/files.hpp"
#include "search/locations.hpp"

namespace zg::app {

bool GoTo(Host& host, const Place& place) {
  host.jumps().RememberCursor();  // Back returns to where the jump started
  editor::View* view = host.Open(place.Path, Host::OpenedBy::Navigation);
  if (!view) return false;
  buffer::Buffer& buf = view->Buffer();
  buf.SetCursor(buf.Clamp(place.At.Start));
  if (!place.At.IsEmpty()) {
    buf.StartSelection();
    buf.SetCursorKeepingSelection(buf.Clamp(place.At.End));
  }
  view->EnsureCursorVisible();
  return true;
}

bool PlaceVector::Step(int step) {
  if (places_.empty()) return false;
  int n = static_cast<int>(places_.size());
  current_ = current_ < 0 ? (step > 0 ? 0 : n - 1) : ((current_ + step) % n + n) % n;
  GoTo(host_, places_[static_cast<std::size_t>(current_)]);
  return true;
}

void Places::step(int by) {
  if (!latest_ || !latest_->Step(by)) host_.Message("No results to go to");
}

std::optional<Place> PlaceInLine(std::string_view line, const std::string& dir) {
  auto loc = search::ParseLocation(line);
  if (!loc) return std::nullopt;
  std::string path = loc->Path.starts_with('/') ? loc->Path : JoinPath(dir, loc->Path);
  if (!IsRegularFile(path)) return std::nullopt;
  buffer::Position at{loc->Line - 1, loc->Col > 0 ? loc->Col - 1 : 0};
  return Place{CleanPath(path), {at, at}};
}

std::vector<Place> PlacesInOutput(const std::vector<std::string>& lines, const std::string& dir) {
  std::vector<Place> places;
  for (const auto& line : lines) {
    if (auto p = PlaceInLine(line, dir)) places.push_back(std::move(*p));
  }
  return places;
}

}  // namespace zg::app
