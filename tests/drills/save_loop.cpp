// Saves accounts one after another until it is killed, as a login's save does: round i
// saves account SaveLoopAccount(i) with SaveLoopPassword(i), remembered or not by SaveLoopRemembers(i).
// After each save that returned true it writes "i\n" on stdout, so the drill knows which rounds
// are surely in the file.
//
//   drill_save_loop <account file> <first round>
//
// Or, for the drill of two copies of the program saving at once: waits until its stdin ends (the
// drill's start signal), then saves the accounts <prefix>0 ... <prefix><count - 1>, each with its
// password remembered (SaveRacePassword), and ends; 1 when a save failed.
//
//   drill_save_loop <account file> --accounts <prefix> <count>
//
// The per-user folders come from the environment, as in the program.
#include "save_loop.h"

#include <unistd.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "account/account_store.h"

namespace {

int SaveAccounts(const QString& file, const std::string& prefix, long count) {
  char start = 0;
  while (read(STDIN_FILENO, &start, 1) > 0) {
  }
  int failed = 0;
  qinglan::KeyStore keys(qinglan::DefaultKeyStoreOptions());
  for (long i = 0; i < count; ++i) {
    const std::string account = prefix + std::to_string(i);
    if (qinglan::StoreAccount(account, qinglan::drills::SaveRacePassword(account), true, keys, file) !=
        qinglan::SaveResult::kSaved) {
      std::fprintf(stderr, "save of %s failed\n", account.c_str());
      failed = 1;
    }
  }
  return failed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[2]) == "--accounts") {
    return SaveAccounts(QString::fromLocal8Bit(argv[1]), argv[3], std::strtol(argv[4], nullptr, 10));
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: drill_save_loop <account file> <first round>\n"
                 "       drill_save_loop <account file> --accounts <prefix> <count>\n");
    return 2;
  }
  const QString file = QString::fromLocal8Bit(argv[1]);
  const long first = std::strtol(argv[2], nullptr, 10);
  qinglan::KeyStore keys(qinglan::DefaultKeyStoreOptions());
  for (long round = first;; ++round) {
    if (qinglan::StoreAccount(
            qinglan::drills::SaveLoopAccount(round), qinglan::drills::SaveLoopPassword(round),
            qinglan::drills::SaveLoopRemembers(round), keys, file) != qinglan::SaveResult::kSaved) {
      std::fprintf(stderr, "save of round %ld failed\n", round);
      return 1;
    }
    const std::string line = std::to_string(round) + "\n";
    if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
  }
}
