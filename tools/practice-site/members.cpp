#include "practice-site/members.h"

#include <climits>
#include <random>
#include <utility>

namespace qinglan::practice {

namespace {

constexpr char8_t kDefaultNickname[] = u8"青岚练习生";

void AddPoints(int& points, int more) {
  points = points > INT_MAX - more ? INT_MAX : points + more;
}

}  // namespace

std::string RandomHex(std::size_t digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::string out(digits, '0');
  for (char& c : out) c = kHex[engine() & 0xF];
  return out;
}

std::optional<long> DayNumber(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  long parts[3] = {};
  const std::size_t starts[3] = {0, 5, 8};
  const std::size_t lengths[3] = {4, 2, 2};
  for (int i = 0; i < 3; ++i) {
    for (std::size_t k = 0; k < lengths[i]; ++k) {
      const char c = date[starts[i] + k];
      if (c < '0' || c > '9') return std::nullopt;
      parts[i] = parts[i] * 10 + (c - '0');
    }
  }
  const long month = parts[1];
  const long day = parts[2];
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  // Days from the civil date (the proleptic Gregorian calendar), March taken as the year's first month.
  const long year = parts[0] - (month <= 2 ? 1 : 0);
  const long era = year / 400;
  const long year_of_era = year - era * 400;
  const long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

MemberTable::MemberTable() {
  Add("qinglan", "practice",
      std::string(reinterpret_cast<const char*>(kDefaultNickname), sizeof kDefaultNickname - 1), 100);
}

void MemberTable::Add(std::string account, std::string password, std::string nickname_utf8, int points) {
  std::lock_guard lock(mutex_);
  Member& member = members_[std::move(account)];
  member.password = std::move(password);
  member.nickname_utf8 = std::move(nickname_utf8);
  member.points = points;
}

int MemberTable::Points(std::string_view account) const {
  std::lock_guard lock(mutex_);
  auto it = members_.find(account);
  return it == members_.end() ? -1 : it->second.points;
}

MemberTable::LoginOutcome MemberTable::Login(const LoginForm& form, bool captcha_always,
                                             const std::string& today) {
  using Kind = LoginOutcome::Kind;
  std::lock_guard lock(mutex_);
  auto found = members_.find(form.username);
  Member* member = found == members_.end() ? nullptr : &found->second;

  if (form.captcha_answer) {
    auto picture = captchas_.find(form.captcha_key);
    if (picture == captchas_.end() || picture->second != *form.captcha_answer) {
      // A wrong answer uses the picture up; the next try needs a new one.
      if (picture != captchas_.end()) captchas_.erase(picture);
      return {Kind::kCaptcha, {}, {}, {}, {}};
    }
  } else if (captcha_always || (member != nullptr && member->failures >= kFailuresBeforeCaptcha)) {
    return {Kind::kCaptcha, {}, {}, {}, {}};
  }

  if (member == nullptr || member->password != form.password) {
    if (member != nullptr && member->failures < INT_MAX) ++member->failures;
    return {Kind::kError, "密码错误", {}, {}, {}};
  }

  if (form.captcha_answer) captchas_.erase(form.captcha_key);
  member->failures = 0;
  std::string token = RandomHex(32);
  sessions_[token] = LoginSession{found->first, today};
  return {Kind::kSuccess, {}, found->first, member->nickname_utf8, std::move(token)};
}

std::string MemberTable::NewCaptcha(std::string code) {
  std::string key = RandomHex(24);
  std::lock_guard lock(mutex_);
  captchas_[key] = std::move(code);
  captcha_order_.push_back(key);
  while (captcha_order_.size() > kMaxCaptchas) {
    captchas_.erase(captcha_order_.front());
    captcha_order_.pop_front();
  }
  return key;
}

std::optional<std::string> MemberTable::MemberOf(std::string_view token, std::string_view today,
                                                 long lifetime_days) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(token);
  if (it == sessions_.end()) return std::nullopt;
  if (lifetime_days > 0) {
    const std::optional<long> now = DayNumber(today);
    const std::optional<long> made = DayNumber(it->second.made);
    if (now && made && *now - *made >= lifetime_days) return std::nullopt;
  }
  return it->second.account;
}

bool MemberTable::SignIn(const std::string& account, const std::string& day) {
  std::lock_guard lock(mutex_);
  auto it = members_.find(account);
  if (it == members_.end() || it->second.signed_day == day) return false;
  it->second.signed_day = day;
  AddPoints(it->second.points, 1);
  return true;
}

bool MemberTable::Claim(const std::string& account, int category, long long task, bool daily,
                        const std::string& day, int points) {
  std::lock_guard lock(mutex_);
  auto it = members_.find(account);
  if (it == members_.end()) return false;
  auto [entry, first] = it->second.claimed.try_emplace({category, task}, daily ? day : std::string());
  if (!first) {
    if (!daily || entry->second == day) return false;
    entry->second = day;
  }
  AddPoints(it->second.points, points);
  return true;
}

}  // namespace qinglan::practice
