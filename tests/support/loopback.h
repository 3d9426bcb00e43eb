// Loopback helpers shared by tests: a port nobody listens on, and the practice site as a process
// of its own.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qinglan::test_support {

// A loopback port with nobody listening: connections to it are refused.
inline int RefusingPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The socket API takes the address through its generic type.
  bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// The practice-site program ($QINGLAN_PRACTICE_SITE) with its stdin and stdout on pipes. port() is
// what its first line says ("port N"), 0 when it said nothing; Finish() closes its stdin, which
// ends it, and gives its exit code (-1 when it did not exit normally).
class SiteProcess {
 public:
  explicit SiteProcess(const std::vector<std::string>& args = {}) {
    const char* program = std::getenv("QINGLAN_PRACTICE_SITE");
    int to_child[2];
    int from_child[2];
    if (program == nullptr || pipe(to_child) != 0) return;
    if (pipe(from_child) != 0) {
      close(to_child[0]);
      close(to_child[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], STDIN_FILENO);
      dup2(from_child[1], STDOUT_FILENO);
      close(to_child[1]);
      close(from_child[0]);
      std::vector<char*> argv{const_cast<char*>(program)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program, argv.data());
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    stdin_ = to_child[1];
    out_ = fdopen(from_child[0], "r");
    char line[64] = {};
    if (pid_ > 0 && out_ != nullptr && std::fgets(line, sizeof line, out_) != nullptr) {
      std::sscanf(line, "port %d", &port_);
    }
  }
  ~SiteProcess() { Finish(); }
  SiteProcess(const SiteProcess&) = delete;
  SiteProcess& operator=(const SiteProcess&) = delete;

  [[nodiscard]] int port() const { return port_; }

  int Finish() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    int code = -1;
    if (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) code = WEXITSTATUS(status);
      pid_ = -1;
    }
    if (out_ != nullptr) std::fclose(out_);
    out_ = nullptr;
    return code;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  FILE* out_ = nullptr;
  int port_ = 0;
};

}  // namespace qinglan::test_support
