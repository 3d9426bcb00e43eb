// Other programs a test starts on one end of a pipe: copies that wait on their standard input until
// the test lets them all go at once, or one that says on its standard output when it is ready.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace qinglan::test_support {

// Starts argv[0] with argv, child_end as its standard stream `stream` (STDIN_FILENO or STDOUT_FILENO)
// and parent_end closed in it. The child's pid, or -1 when it could not start.
inline pid_t SpawnOnPipe(std::vector<std::string> argv, int stream, int child_end, int parent_end) {
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, child_end, stream);
  posix_spawn_file_actions_addclose(&actions, parent_end);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// The exit code of a child, or -1 when it did not exit by itself (a signal ended it).
inline int WaitForExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Children that each read their standard input until it ends: closing the gate starts them together.
class StartGate {
 public:
  StartGate() { open_ = pipe(fds_) == 0; }
  StartGate(const StartGate&) = delete;
  StartGate& operator=(const StartGate&) = delete;
  ~StartGate() { Open(); }

  [[nodiscard]] bool ready() const { return open_; }
  // A child waiting at the gate; -1 when it could not start.
  pid_t Spawn(std::vector<std::string> argv) {
    return SpawnOnPipe(std::move(argv), STDIN_FILENO, fds_[0], fds_[1]);
  }
  // Lets every child go.
  void Open() {
    if (!open_) return;
    close(fds_[0]);
    close(fds_[1]);
    open_ = false;
  }

 private:
  int fds_[2] = {-1, -1};
  bool open_ = false;
};

}  // namespace qinglan::test_support
