#include "core/delay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <thread>

namespace qinglan {

namespace {

// About 146 years: far enough to count as for ever without overflowing a clock in nanoseconds.
constexpr double kLongestMs = 4.6e12;

double MsPerUnit(DelayUnit unit) {
  switch (unit) {
    case DelayUnit::kMilliseconds:
      break;
    case DelayUnit::kSeconds:
      return 1000;
    case DelayUnit::kMinutes:
      return 60000;
    case DelayUnit::kHours:
      return 3600000;
  }
  return 1;
}

}  // namespace

bool Pauses::Delay(int amount, DelayUnit unit) {
  Wait(PauseTime(static_cast<double>(amount) * MsPerUnit(unit)));
  return true;
}

void WaitProcessingEvents(PauseTime time) {
  const double wait_ms = std::min(time.count(), kLongestMs);
  auto* app = QCoreApplication::instance();
  if (wait_ms <= 0) {
    if (app) QCoreApplication::processEvents();
    return;
  }
  if (!app) {
    // No event loop to keep alive: a plain precise sleep.
    std::this_thread::sleep_for(PauseTime(wait_ms));
    return;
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
  if (!arm() || !timer.isActive()) return;  // no timer on this thread: do not wait for ever
  loop.exec();
}

}  // namespace qinglan
