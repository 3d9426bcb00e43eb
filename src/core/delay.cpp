#include "core/delay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>
#include <optional>
#include <thread>

namespace qinglan {

namespace {

// About 146 years: far enough to count as for ever without overflowing a clock in nanoseconds.
constexpr double kLongestMs = 4.6e12;

struct PauseSeam {
  std::mutex mutex;
  std::optional<double> scale;
  std::vector<std::int64_t> requested;
};

PauseSeam& Seam() {
  static PauseSeam seam;
  return seam;
}

double MsPerUnit(int unit) {
  switch (unit) {
    case 0:
      return 1;
    case 1:
      return 1000;
    case 2:
      return 60000;
    case 3:
      return 3600000;
    default:
      return unit;
  }
}

// The requested time after the test scale, recording the request while a scale is set.
double WaitMs(double requested_ms) {
  PauseSeam& seam = Seam();
  std::lock_guard lock(seam.mutex);
  if (!seam.scale) return requested_ms;
  seam.requested.push_back(static_cast<std::int64_t>(std::clamp(requested_ms, -kLongestMs, kLongestMs)));
  return requested_ms * *seam.scale;
}

}  // namespace

bool Delay(int amount, int unit) {
  double wait_ms = std::min(WaitMs(static_cast<double>(amount) * MsPerUnit(unit)), kLongestMs);
  auto* app = QCoreApplication::instance();
  if (wait_ms <= 0) {
    if (app) QCoreApplication::processEvents();
    return true;
  }
  if (!app) {
    // No event loop to keep alive: a plain precise sleep.
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait_ms));
    return true;
  }

  QDeadlineTimer deadline(std::chrono::nanoseconds(static_cast<std::int64_t>(wait_ms * 1e6)),
                          Qt::PreciseTimer);
  QEventLoop loop;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  timer.setSingleShot(true);
  // A timer interval is an int of ms; a longer pause re-arms until the deadline.
  auto arm = [&] {
    auto left = deadline.remainingTimeNSecs();
    if (left <= 0) return false;
    timer.start(static_cast<int>(std::min<std::int64_t>((left + 999999) / 1000000, INT_MAX)));
    return true;
  };
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    if (!arm()) loop.quit();
  });
  if (!arm() || !timer.isActive()) return true;  // no timer on this thread: do not wait for ever
  loop.exec();
  return true;
}

void SetPauseScaleForTests(double scale) {
  std::lock_guard lock(Seam().mutex);
  Seam().scale = std::max(scale, 0.0);
}

void ResetPauseScaleForTests() {
  std::lock_guard lock(Seam().mutex);
  Seam().scale.reset();
  Seam().requested.clear();
}

std::vector<std::int64_t> TakeRequestedPausesMs() {
  std::lock_guard lock(Seam().mutex);
  return std::exchange(Seam().requested, {});
}

}  // namespace qinglan
