#include "app/window_waiter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <utility>

namespace qinglan {

void WindowWaiter::Wait(const std::atomic<bool>& finished) {
  // Off the window's thread there is no window to keep alive.
  if (QThread::currentThread() != receiver_.thread()) return;
  QEventLoop loop;
  QEventLoop* outer = std::exchange(loop_, &loop);
  if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
  loop_ = outer;
}

void WindowWaiter::Finished() {
  QMetaObject::invokeMethod(
      &receiver_,
      [this] {
        if (loop_ != nullptr) loop_->quit();
      },
      Qt::QueuedConnection);
}

}  // namespace qinglan
