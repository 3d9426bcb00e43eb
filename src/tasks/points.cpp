#include "tasks/points.h"

#include <array>
#include <utility>

#include "net/url.h"

namespace qinglan {

namespace {

// The sign-in messages the site writes, first match wins: "not logged in" before the others, since
// a refusal may quote them.
constexpr std::array<std::pair<std::string_view, SignInKind>, 3> kSignInWords = {{
    {"请先登录", SignInKind::kNotLoggedIn},
    {"已经签到", SignInKind::kAlreadySignedIn},
    {"签到成功", SignInKind::kSignedIn},
}};

}  // namespace

SignInKind ClassifySignIn(std::string_view body, const ShownReply& shown) {
  if (body.empty()) return SignInKind::kNoReply;
  for (const auto& [words, kind] : kSignInWords) {
    if (FindText(shown.message, words) != -1) return kind;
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
