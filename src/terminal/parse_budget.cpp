#include "terminal/parse_budget.hpp"

#include <sched.h>
#include <time.h>

#include <algorithm>

namespace zg::terminal {
namespace {

// Together the readers may keep a quarter of one core busy, some 40 MB of plain output a
// second. The programs that write it spend as much again in the kernel's terminal layer, and
// the loop must still have the processor to draw what was parsed and to take keys.
constexpr double terminalsShare = 0.25;
constexpr std::chrono::milliseconds terminalsBurst{50};
// Two readers parse bulk output at once: one terminal flooding keeps a core, and the loop the
// others.
constexpr int terminalsSlots = 2;
// The part of the editor's likely share of the processor the readers may take.
constexpr double readersPart = 0.5;

int usableCores() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(CPU_COUNT(&set), 1);
}

}  // namespace

ParseBudget::ParseBudget(double share, std::chrono::nanoseconds burst, int slots, int cores)
    : share_(share), cores_(std::max(cores, 1)), burst_(burst), balance_(burst), freeSlots_(std::max(slots, 1)) {}

void ParseBudget::Enter() {
  std::unique_lock lock(slotsMu_);
  slotFree_.wait(lock, [this] { return freeSlots_ > 0; });
  --freeSlots_;
}

void ParseBudget::Leave() {
  {
    std::lock_guard lock(slotsMu_);
    ++freeSlots_;
  }
  slotFree_.notify_one();
}

double ParseBudget::Share(Clock::time_point now) {
  std::lock_guard lock(mu_);
  return share(now);
}

double ParseBudget::share(Clock::time_point now) {
  std::erase_if(flooders_, [&](const auto& f) { return now - f.second >= floodMemory; });
  return std::min(share_, readersPart * cores_ / static_cast<double>(flooders_.size() + 1));
}

std::chrono::nanoseconds ParseBudget::Spend(std::chrono::nanoseconds used, Clock::time_point now,
                                            const void* flooder) {
  std::lock_guard lock(mu_);
  if (flooder != nullptr) {
    auto it = std::find_if(flooders_.begin(), flooders_.end(), [&](const auto& f) { return f.first == flooder; });
    if (it == flooders_.end()) {
      flooders_.emplace_back(flooder, now);
    } else {
      it->second = now;
    }
  }
  const double share = this->share(now);
  if (started_) {
    auto earned = std::chrono::duration_cast<std::chrono::nanoseconds>((now - last_) * share);
    balance_ = std::min(balance_ + std::max(earned, std::chrono::nanoseconds(0)), burst_);
  }
  started_ = true;
  last_ = now;
  balance_ -= used;
  if (balance_ >= std::chrono::nanoseconds(0)) return std::chrono::nanoseconds(0);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(-balance_ / share);
}

ParseBudget& ParseBudget::Shared() {
  static ParseBudget budget(terminalsShare, terminalsBurst, terminalsSlots, usableCores());
  return budget;
}

std::chrono::nanoseconds ThreadCPUTime() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

}  // namespace zg::terminal
