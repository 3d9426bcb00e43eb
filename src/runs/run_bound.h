// The bound of a whole unattended run: a site that trickles must not hold the day's run for hours.
// Once it is reached, the request under way fails at once, no pause waits on, and no further step or
// account begins.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/delay.h"

namespace qinglan {

class WebClient;

class RunBound {
 public:
  // Counts from now.
  explicit RunBound(std::chrono::milliseconds length);
  RunBound(const RunBound&) = delete;
  RunBound& operator=(const RunBound&) = delete;
  ~RunBound();

  [[nodiscard]] bool Reached() const { return reached_.load(); }
  // A signal stops the run as the bound would, at once; its number stays (0: none stopped it).
  void Stop(int signal_number);
  [[nodiscard]] int Signal() const { return signal_.load(); }
  [[nodiscard]] std::chrono::milliseconds Length() const { return length_; }

  // The request engine whose request under way the bound ends; null: none. It must stay alive until
  // it is unwatched.
  void Watch(const WebClient* web);

  // Waits for the time, or until the bound is reached; true when the whole time passed.
  bool WaitFor(PauseTime time) const;

 private:
  void Watchdog();

  std::chrono::milliseconds length_;
  std::chrono::steady_clock::time_point deadline_;
  std::atomic<bool> reached_{false};
  std::atomic<int> signal_{0};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool closing_ = false;
  const WebClient* watched_ = nullptr;
  std::thread watchdog_;
};

// Real pauses that end early when the bound is reached.
class BoundPauses final : public Pauses {
 public:
  explicit BoundPauses(const RunBound& bound) : bound_(bound) {}

 protected:
  void Wait(PauseTime requested) override { bound_.WaitFor(requested); }

 private:
  const RunBound& bound_;
};

}  // namespace qinglan
