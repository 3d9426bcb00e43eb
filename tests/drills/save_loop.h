// What round i of the save loop writes, shared by the loop and the drill that checks its file.
#pragma once

#include <string>

#include "text/text.h"

namespace qinglan::drills {

inline constexpr long kSaveLoopAccounts = 5;

// Five accounts in turn, two of them with Chinese names.
inline Text SaveLoopAccount(long round) {
  static const char* const kNames[kSaveLoopAccounts] = {"alice", "账号乙", "carol", "账号丁", "erin"};
  return kNames[round % kSaveLoopAccounts];
}
inline Text SaveLoopPassword(long round) {
  return "pw" + std::to_string(round) + "密码";
}
// Every third round forgets the password, so a value also shrinks to nothing now and then.
inline bool SaveLoopRemembers(long round) {
  return round % 3 != 0;
}

// The saved password of account k after rounds 0..last: the last round that saved it decides;
// nothing before it was ever saved.
inline Text SaveLoopExpected(long k, long last) {
  long round = last - ((last % kSaveLoopAccounts) - k + kSaveLoopAccounts) % kSaveLoopAccounts;
  if (round < 0) return {};
  return SaveLoopRemembers(round) ? SaveLoopPassword(round) : Text();
}

// The password each account of the two-copies drill saves.
inline Text SaveRacePassword(const Text& account) {
  return "pw-" + account;
}

}  // namespace qinglan::drills
