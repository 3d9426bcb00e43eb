#include "runs/run_bound.h"

#include "net/request.h"

namespace qinglan {

RunBound::RunBound(std::chrono::milliseconds length)
    : length_(length), deadline_(std::chrono::steady_clock::now() + length) {
  watchdog_ = std::thread([this] { Watchdog(); });
}

RunBound::~RunBound() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  watchdog_.join();
}

void RunBound::Watch(const WebClient* web) {
  const std::lock_guard lock(mutex_);
  watched_ = web;
  if (reached_ && web != nullptr) web->Cancel();
}

void RunBound::Stop(int signal_number) {
  {
    const std::lock_guard lock(mutex_);
    if (signal_ == 0) signal_ = signal_number;
    reached_ = true;
    if (watched_ != nullptr) watched_->Cancel();
  }
  changed_.notify_all();
}

bool RunBound::WaitFor(PauseTime time) const {
  std::unique_lock lock(mutex_);
  return !changed_.wait_for(lock, time, [this] { return reached_.load() || closing_; });
}

void RunBound::Watchdog() {
  std::unique_lock lock(mutex_);
  if (changed_.wait_until(lock, deadline_, [this] { return closing_; })) return;
  reached_ = true;
  if (watched_ != nullptr) watched_->Cancel();
  lock.unlock();
  changed_.notify_all();
}

}  // namespace qinglan
