// How the window waits for a request: its event loop runs meanwhile, except for user input, so the
// window repaints, timers fire and a close is seen, while clicks and keys wait for the request's
// end and no handler starts inside a request.
#pragma once

#include <QObject>
#include <atomic>

#include "net/request.h"

class QEventLoop;

namespace qinglan {

class WindowWaiter final : public TransferWaiter {
 public:
  WindowWaiter() = default;
  void Wait(const std::atomic<bool>& finished) override;
  void Finished() override;

 private:
  QObject receiver_;  // lives on the window's thread: Finished's call is delivered there
  QEventLoop* loop_ = nullptr;
};

}  // namespace qinglan
