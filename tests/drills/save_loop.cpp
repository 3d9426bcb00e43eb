// Saves accounts one after another until it is killed, as the login's SaveAccount does: round i
// saves account SaveLoopAccount(i) with SaveLoopPassword(i), remembered or not by SaveLoopRemembers(i).
// After each save that returned true it writes "i\n" on stdout, so the drill knows which rounds
// are surely in the file.
//
//   drill_save_loop <account file> <first round>
//
// The per-user folders come from the environment, as in the program.
#include "save_loop.h"

#include <unistd.h>

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "account/account_store.h"
#include "account/recording_controls.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: drill_save_loop <account file> <first round>\n");
    return 2;
  }
  const QString file = QString::fromLocal8Bit(argv[1]);
  const long first = std::strtol(argv[2], nullptr, 10);
  qinglan::test_support::RecordingControls controls;
  for (long round = first;; ++round) {
    controls.texts["登陆_账号"] = qinglan::drills::SaveLoopAccount(round);
    controls.texts["登陆_密码"] = qinglan::drills::SaveLoopPassword(round);
    controls.ticks["记住密码"] = qinglan::drills::SaveLoopRemembers(round);
    if (!qinglan::SaveAccount(controls, file)) {
      std::fprintf(stderr, "save of round %ld failed\n", round);
      return 1;
    }
    const std::string line = std::to_string(round) + "\n";
    if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
  }
}
