// Pauses for tests: each waits its time times a scale (0: not at all), with events flowing, and
// the time asked for is recorded, so a long task run is quick and still checked pause by pause.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/delay.h"

namespace qinglan::testing {

class ScaledPauses final : public Pauses {
 public:
  explicit ScaledPauses(double scale = 0) : scale_(std::max(scale, 0.0)) {}

  void set_scale(double scale) { scale_ = std::max(scale, 0.0); }

  // The pauses asked for since the last call, in ms, in order.
  std::vector<std::int64_t> TakeRequestedMs() { return std::exchange(requested_, {}); }

 protected:
  void Wait(PauseTime requested) override {
    requested_.push_back(static_cast<std::int64_t>(std::clamp(requested.count(), -4.6e12, 4.6e12)));
    WaitProcessingEvents(requested * scale_);
  }

 private:
  double scale_;
  std::vector<std::int64_t> requested_;
};

}  // namespace qinglan::testing
