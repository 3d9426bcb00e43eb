// The practice site's members: accounts, login sessions, captcha codes, points and what each member
// has already claimed. One lock guards it all, since the server runs handlers on several threads.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qinglan::practice {

// A fresh random lower-case hexadecimal text of the given length.
std::string RandomHex(std::size_t digits);

// The days since 1970-01-01 of a date written YYYY-MM-DD; nothing for any other text.
std::optional<long> DayNumber(std::string_view date);

class MemberTable {
 public:
  static constexpr int kFailuresBeforeCaptcha = 3;

  // Holds the default practice account from the start.
  MemberTable();

  // Adds the member, or replaces the password, nickname and points of an existing one.
  void Add(std::string account, std::string password, std::string nickname_utf8, int points);
  // -1 for an account the site does not know.
  [[nodiscard]] int Points(std::string_view account) const;

  // --- Login ---
  struct LoginForm {
    std::string username;
    std::string password;
    std::optional<std::string> captcha_answer;  // present only in the captcha login
    std::string captcha_key;                    // from the request's captcha_key cookie
  };
  struct LoginOutcome {
    enum class Kind { kError, kCaptcha, kSuccess } kind = Kind::kError;
    std::string error;  // code-page-936 text for the error callback
    std::string account;
    std::string nickname_utf8;
    std::string token;  // the Pauth value naming the new session
  };
  // A new session remembers today, the day it was made, for its lifetime.
  LoginOutcome Login(const LoginForm& form, bool captcha_always, const std::string& today = {});

  // Remembers the code of a picture just drawn; returns the key its cookie carries.
  std::string NewCaptcha(std::string code);

  // The account a Pauth token belongs to. With lifetime_days above 0, a session made that many days
  // or more before today is no longer known (a day that cannot be read keeps it).
  [[nodiscard]] std::optional<std::string> MemberOf(std::string_view token, std::string_view today = {},
                                                    long lifetime_days = 0) const;

  // --- Points ---
  // The daily sign-in: true and +1 point on the first call of the day, false after.
  bool SignIn(const std::string& account, const std::string& day);
  // A task reward: once ever when daily is false, else once per day. False when already claimed.
  bool Claim(const std::string& account, int category, long long task, bool daily, const std::string& day,
             int points);

 private:
  struct Member {
    std::string password;
    std::string nickname_utf8;
    int points = 0;
    int failures = 0;  // failed logins since the last success; a captcha is asked from the third on
    std::string signed_day;
    std::map<std::pair<int, long long>, std::string> claimed;  // task -> day of the claim ("" = once ever)
  };

  static constexpr std::size_t kMaxCaptchas = 256;

  mutable std::mutex mutex_;
  std::map<std::string, Member, std::less<>> members_;
  struct LoginSession {
    std::string account;
    std::string made;  // the day of the login
  };
  std::map<std::string, LoginSession, std::less<>> sessions_;  // Pauth token -> its session
  std::map<std::string, std::string, std::less<>> captchas_;   // captcha_key -> code
  std::deque<std::string> captcha_order_;                      // oldest key first, to bound the table
};

}  // namespace qinglan::practice
