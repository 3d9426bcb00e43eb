#include "tasks/points.h"

#include <array>
#include <utility>

#include "net/url.h"

namespace qinglan {

namespace {

// The site's "come back later" words: a reply holding one is a refusal, whatever else it says.
constexpr std::array<std::string_view, 6> kBusyWords = {
    "系统繁忙", "操作太频繁", "操作过于频繁", "请求过于频繁", "访问过于频繁", "请稍后再试",
};

// The whole messages a sign-in is answered with when it counts, blanks and a closing mark aside.
constexpr std::array<std::pair<std::string_view, SignInKind>, 6> kSignInMessages = {{
    {"签到成功", SignInKind::kSignedIn},
    {"今天已经签到过了", SignInKind::kAlreadySignedIn},
    {"今天已经签到", SignInKind::kAlreadySignedIn},
    {"已经签到过了", SignInKind::kAlreadySignedIn},
    {"已经签到", SignInKind::kAlreadySignedIn},
    {"您今天已经签到过了", SignInKind::kAlreadySignedIn},
}};

// The message without the blanks around it and one closing mark (！ ! 。 . ~).
Text Bare(std::string_view message) {
  Text bare = TrimSpaces(message);
  for (const std::string_view mark : {"！", "!", "。", ".", "~"}) {
    if (bare.size() >= mark.size() && std::string_view(bare).substr(bare.size() - mark.size()) == mark) {
      bare.resize(bare.size() - mark.size());
      break;
    }
  }
  return TrimSpaces(bare);
}

}  // namespace

bool SaysBusy(std::string_view message) {
  for (const std::string_view words : kBusyWords) {
    if (FindText(message, words) != -1) return true;
  }
  return false;
}

SignInKind ClassifySignIn(std::string_view body, const ShownReply& shown) {
  if (body.empty()) return SignInKind::kNoReply;
  if (FindText(shown.message, "请先登录") != -1) return SignInKind::kNotLoggedIn;
  if (SaysBusy(shown.message)) return SignInKind::kBusy;
  const Text bare = Bare(shown.message);
  for (const auto& [words, kind] : kSignInMessages) {
    if (bare == words) return kind;
  }
  return SignInKind::kOtherReply;
}

SignInResult SignIn(Session& session, const Services& services) {
  const Text body = services.web.FetchText(
      services.settings.community_host + "/plugins/sign/set-t-1454395570821", session.cookies);
  SignInResult result;
  result.shown = ReadShownReply(body);
  result.kind = ClassifySignIn(body, result.shown);
  return result;
}

std::optional<long long> PointsNumber(std::string_view cell) {
  const Text digits = TrimSpaces(cell);
  if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != Text::npos) {
    return std::nullopt;
  }
  return std::stoll(digits);
}

PointsReading RefreshPoints(Session& session, const Services& services) {
  // A host written with its scheme keeps it: "http://" goes only before a bare host.
  const Text& host = services.settings.community_host;
  const Text page = services.web.FetchText(
      (HasWebScheme(host) ? host : "http://" + host) + "/jifen/myProduct-scoreList", session.cookies);
  PointsReading reading;
  reading.cell = ParsePoints(page);
  reading.points = PointsNumber(reading.cell);
  return reading;
}

Text ParsePoints(std::string_view page) {
  const Pos row = FindText(page, " <tr class=\"odd\"> ");
  return TextBetween(page, " <td>", "</td>", row + 62);
}

}  // namespace qinglan
