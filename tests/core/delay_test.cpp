// Paced pauses: they last their time, keep events flowing, nest, and report what was asked of them.
#include "core/delay.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>

#include "support/qt_core_app.h"
#include "support/scaled_pauses.h"

namespace qinglan {
namespace {

QINGLAN_QT_CORE_APP_FOR_TESTS;

RealPauses g_pauses;

bool Delay(int amount = 0, DelayUnit unit = DelayUnit::kMilliseconds) {
  return g_pauses.Delay(amount, unit);
}

TEST(Delay, RealPauseLastsItsTime) {
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(Delay(1, DelayUnit::kSeconds));
  EXPECT_GE(clock.elapsed(), 1000);
}

TEST(Delay, EventsAreHandledDuringThePause) {
  QElapsedTimer clock;
  clock.start();
  qint64 handled_at = -1;
  QTimer::singleShot(50, [&] { handled_at = clock.elapsed(); });
  Delay(400);
  const qint64 returned_at = clock.elapsed();
  ASSERT_GE(handled_at, 0) << "the event waited for the pause to end";
  EXPECT_LT(handled_at, returned_at);
  EXPECT_GE(returned_at, 400);
}

TEST(Delay, NestedPauseRunsToItsEndInsideTheOuterOne) {
  QElapsedTimer clock;
  clock.start();
  qint64 inner_started = -1;
  qint64 inner_ended = -1;
  // A handler that runs during the outer pause and pauses longer than the outer pause lasts.
  QTimer::singleShot(50, [&] {
    inner_started = clock.elapsed();
    Delay(400);
    inner_ended = clock.elapsed();
  });
  Delay(100);
  const qint64 outer_ended = clock.elapsed();
  ASSERT_GE(inner_ended, 0);
  EXPECT_GE(inner_ended - inner_started, 400);  // the outer timer firing did not cut it short
  EXPECT_GE(outer_ended, inner_ended);          // the outer pause ends only once the handler returns
}

TEST(Delay, NothingToWaitProcessesPendingEventsOnce) {
  for (auto call : {+[] { return Delay(); }, +[] { return Delay(0, DelayUnit::kSeconds); },
                    +[] { return Delay(-3, DelayUnit::kSeconds); }}) {
    bool handled = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { handled = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(call());
    EXPECT_TRUE(handled);
  }
}

TEST(Delay, ScaledPausesRecordWhatWasAsked) {
  testing::ScaledPauses pauses(0);
  // Two hours of pauses: the test would time out if any of them were waited for.
  pauses.Delay(3, DelayUnit::kSeconds);
  pauses.Delay(500);
  pauses.Delay(2, DelayUnit::kMinutes);
  pauses.Delay(1, DelayUnit::kHours);
  pauses.Delay(-1, DelayUnit::kSeconds);
  pauses.Delay();
  EXPECT_EQ(pauses.TakeRequestedMs(), (std::vector<std::int64_t>{3000, 500, 120000, 3600000, -1000, 0}));
  EXPECT_TRUE(pauses.TakeRequestedMs().empty());

  // A scale shortens the wait but still waits, with events flowing.
  testing::ScaledPauses scaled(0.01);
  bool handled = false;
  QTimer::singleShot(0, [&] { handled = true; });
  scaled.Delay(2, DelayUnit::kSeconds);
  EXPECT_TRUE(handled);
  EXPECT_EQ(scaled.TakeRequestedMs(), (std::vector<std::int64_t>{2000}));
}

}  // namespace
}  // namespace qinglan
