// Shared pieces of the fault drills: short engine limits, a port nobody listens on, the hosts of
// the practice site's misbehaving pages, and the peak memory of this process.
#pragma once

#include <chrono>
#include <fstream>
#include <string>

#include "net/request.h"
#include "practice-site/site.h"
#include "support/loopback.h"

namespace qinglan::drills {

// The limits every drill runs with: a dead host costs a second, not half a minute, and a slow one
// three seconds, not a minute.
inline constexpr EngineLimits kDrillLimits{std::chrono::milliseconds(1000), std::chrono::seconds(1),
                                           std::chrono::milliseconds(3000)};
// Far above the limits, far below the 15 s / 30 s / 60 s the program has by default: a request
// that takes longer did not honour the limits and would have frozen the window.
inline constexpr auto kFreezeBound = std::chrono::seconds(12);

using test_support::RefusingPort;

// A host setting, scheme-less like the program's, for one kind of fault.
enum class Fault {
  kRefused,
  kSilent,
  kCutOff,
  kRedirectLoop,
  kHuge,
  kEndless,
  kTrickle,
  kElsewhere,
  kBigHeaders,
  kBody,
  kBomb
};

inline std::string FaultHost(const practice::PracticeSite& site, Fault fault) {
  switch (fault) {
    case Fault::kRefused:
      return "127.0.0.1:" + std::to_string(RefusingPort());
    case Fault::kSilent:
      return "127.0.0.1:" + std::to_string(site.silent_port());
    case Fault::kCutOff:
      return site.Address("/fault/cut");
    case Fault::kRedirectLoop:
      return site.Address("/fault/loop");
    case Fault::kHuge:
      return site.Address("/fault/huge");
    case Fault::kEndless:
      return site.Address("/fault/endless");
    case Fault::kTrickle:
      return site.Address("/fault/trickle");
    case Fault::kElsewhere:
      return site.Address("/fault/elsewhere");
    case Fault::kBigHeaders:
      return site.Address("/fault/big-headers");
    case Fault::kBody:
      return site.Address("/fault/body");
    case Fault::kBomb:
      return site.Address("/fault/bomb");
  }
  return {};
}

// Peak resident memory since the last ResetPeakMemory, in KiB (the kernel's VmHWM).
inline long PeakMemoryKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}
// Brings the peak back down to what is resident now. False where the kernel does not allow it.
inline bool ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

template <typename F>
std::chrono::steady_clock::duration TimeOf(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::steady_clock::now() - start;
}

}  // namespace qinglan::drills
