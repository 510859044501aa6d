#pragma once
// Places to go to: a file and a range in it. The latest list of them — a search's results or
// the places a tool's output names — is what the next- and previous-result keys step through,
// from any window.

#include <memory>
#include <string>
#include <vector>

#include "app/host.hpp"
#include "buffer/position.hpp"

namespace zg::app {

struct Place {
  std::string Path;
  buffer::Range At;  // selected when not empty; the cursor goes to its start
};

// Opens the file at the place, clamped to its text; false when it could not be opened (the
// user was told why).
bool GoTo(Host& host, const Place& place);

// A list of places with a current one.
class PlaceList {
 public:
  virtual ~PlaceList() = default;
  // Goes to the place `step` places after the current one (before it when negative), round
  // from the end to the start; false when there is none.
  virtual bool Step(int step) = 0;
};

// Places kept as values.
class PlaceVector : public PlaceList {
 public:
  PlaceVector(Host& host, std::vector<Place> places) : host_(host), places_(std::move(places)) {}
  bool Step(int step) override;
  bool Empty() const { return places_.empty(); }

 private:
  Host& host_;
  std::vector<Place> places_;
  int current_ = -1;
};

// The latest list.
class Places {
 public:
  explicit Places(Host& host) : host_(host) {}
  void SetLatest(std::shared_ptr<PlaceList> list) { latest_ = std::move(list); }
  const std::shared_ptr<PlaceList>& Latest() const { return latest_; }
  void Next() { step(1); }
  void Previous() { step(-1); }

 private:
  void step(int by);

  Host& host_;
  std::shared_ptr<PlaceList> latest_;
};

// The places a tool's output names: each line's first location (relative paths taken from
// dir) whose file exists, as a list to step through.
std::vector<Place> PlacesInOutput(const std::vector<std::string>& lines, const std::string& dir);
// The place one line of output names, if its file exists.
std::optional<Place> PlaceInLine(std::string_view line, const std::string& dir);

}  // namespace zg::app
