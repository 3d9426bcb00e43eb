// Reading what a person types: a password without echo, a captcha's answer, or a password given on
// standard input by another program.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "account/secure_buffer.h"

namespace qinglan::cli {

// The longest line read as a password or an answer; a longer one is refused whole.
inline constexpr std::size_t kMaxTypedLine = 1024;

// How reading a line went.
enum class LineRead {
  kRead,
  kEnd,      // the input ended before anything was typed
  kTooLong,  // more than kMaxTypedLine bytes before the line's end
  kFailed,   // the input could not be read
};

// The terminal of the person at the keyboard: /dev/tty, else standard input when it is a terminal.
class Terminal {
 public:
  // Nothing when the program has no terminal (started by a timer, a pipe on standard input and no
  // controlling terminal).
  static std::optional<Terminal> Open();
  // Standard input when it is a terminal (prompts on standard error); nothing when it is a pipe or
  // a file. --password-stdin typed on a terminal is read through this: a prompt, and no echo.
  static std::optional<Terminal> OfStandardInput();
  Terminal(Terminal&& other) noexcept;
  Terminal& operator=(Terminal&&) = delete;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal();

  // Shows prompt and reads a line with echo switched off (switched on again whatever happens, an
  // interrupt included); the line end is not part of it.
  LineRead ReadSecret(std::string_view prompt, SecureBuffer* secret);
  // Shows prompt and reads a line as typed.
  LineRead ReadLine(std::string_view prompt, std::string* line);

 private:
  Terminal(int read_fd, int prompt_fd, bool owned)
      : read_fd_(read_fd), prompt_fd_(prompt_fd), owned_(owned) {}
  void Prompt(std::string_view prompt) const;

  int read_fd_ = -1;
  int prompt_fd_ = -1;
  bool owned_ = false;
};

// The first line of standard input, its trailing CR and LF dropped, read without buffering beyond it.
LineRead ReadFirstLine(int fd, SecureBuffer* line);

}  // namespace qinglan::cli
