// Pauses for tests: each waits its time times a scale (0: not at all), with events flowing, and
// the time asked for is recorded, so a long task run is quick and still checked pause by pause.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/delay.h"

namespace qinglan::testing {

class ScaledPauses final : public Pauses {
 public:
  explicit ScaledPauses(double scale = 0) : scale_(std::max(scale, 0.0)) {}

  void set_scale(double scale) { scale_ = std::max(scale, 0.0); }

  // Called as each pause begins, with its place among the pauses asked for since the last take (from
  // 0): a test acts there as a person would during a pause.
  std::function<void(std::size_t index)> on_pause;

  // The pauses asked for since the last call, in ms, in order.
  std::vector<std::int64_t> TakeRequestedMs() { return std::exchange(requested_, {}); }

 protected:
  void Wait(PauseTime requested) override {
    requested_.push_back(static_cast<std::int64_t>(std::clamp(requested.count(), -4.6e12, 4.6e12)));
    if (on_pause) on_pause(requested_.size() - 1);
    WaitProcessingEvents(requested * scale_);
  }

 private:
  double scale_;
  std::vector<std::int64_t> requested_;
};

}  // namespace qinglan::testing
