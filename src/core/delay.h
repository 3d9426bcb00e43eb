// Paced pauses. The front end makes one pause service and hands it to whatever paces its
// requests; on the window's thread a pause keeps the window alive: every event (paints, clicks,
// their handlers) is processed, and a handler may pause again inside it.
#pragma once

#include <chrono>

namespace qinglan {

enum class DelayUnit { kMilliseconds = 0, kSeconds = 1, kMinutes = 2, kHours = 3 };

using PauseTime = std::chrono::duration<double, std::milli>;

// Waits the time, processing the thread's events meanwhile when a Qt application runs; a plain
// sleep without one. A time <= 0 processes pending events once and returns.
void WaitProcessingEvents(PauseTime time);

class Pauses {
 public:
  Pauses() = default;
  Pauses(const Pauses&) = delete;
  Pauses& operator=(const Pauses&) = delete;
  virtual ~Pauses() = default;

  // Waits amount units; always true. Amount <= 0 processes pending events once and returns.
  bool Delay(int amount = 0, DelayUnit unit = DelayUnit::kMilliseconds);

 protected:
  virtual void Wait(PauseTime requested) = 0;
};

// Pauses that last the time they are asked for.
class RealPauses final : public Pauses {
 protected:
  void Wait(PauseTime requested) override { WaitProcessingEvents(requested); }
};

}  // namespace qinglan
