// The signals that stop a run before its end: SIGINT (Ctrl-C), SIGTERM, and SIGHUP (the terminal gone).
// While a StopSignals lives, each of them is caught instead of ending the process at once: a thread
// of its own tells the owner, which cancels the request under way, ends the run as interrupted,
// sends what must still go, lets its lock go, and ends with exit status 128 + the signal's number.
#pragma once

#include <QString>
#include <functional>
#include <thread>

namespace qinglan {

class StopSignals {
 public:
  // stopped is told once, on the watcher's thread, of the first signal caught. hangup: SIGHUP too.
  explicit StopSignals(std::function<void(int signal_number)> stopped, bool hangup = true);
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  // Puts back the handlers there were.
  ~StopSignals();

  // The signal caught, 0 while none was. Safe to ask from anywhere, a read loop interrupted by it too.
  [[nodiscard]] static int Caught();

 private:
  void Watch();

  std::function<void(int)> stopped_;
  bool hangup_;
  std::thread watcher_;
};

// "SIGTERM", "SIGINT", "SIGHUP", else "signal N".
QString SignalName(int signal_number);

}  // namespace qinglan
