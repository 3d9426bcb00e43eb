// The daily sign-in and the points refresh, and what their replies say.
#pragma once

#include <optional>
#include <string_view>

#include "core/services.h"
#include "core/session.h"
#include "tasks/reply.h"
#include "text/text.h"

namespace qinglan {

// What the site answered a sign-in, read from the reply's message.
enum class SignInKind {
  kSignedIn,         // the first sign-in of the day
  kAlreadySignedIn,  // signed in earlier today
  kNotLoggedIn,      // the site does not know the session
  kBusy,             // the site said to come back later (系统繁忙, 操作太频繁): not signed in
  kOtherReply,       // something else was said
  kNoReply,          // nothing came back
};

struct SignInResult {
  SignInKind kind = SignInKind::kNoReply;
  ShownReply shown;  // what the status line shows of the reply
};

// Whether a shown message says to come back later: 系统繁忙, 操作太频繁 and the like, anywhere in it.
bool SaysBusy(std::string_view message);

// Classifies a sign-in reply by its shown message; an empty body is no reply. Signed in (or
// already) only when the whole message is one the site says so with, never a message that merely
// holds those words.
SignInKind ClassifySignIn(std::string_view body, const ShownReply& shown);

// The sign-in request (the button 签到, or after a login with 自动_签到 ticked).
SignInResult SignIn(Session& session, const Services& services);

// The score list's points cell as the page gives it (empty when the markers are missing), and the
// points as a number when the cell holds one. A page that cannot be read has no points: unknown,
// never 0.
struct PointsReading {
  Text cell;
  std::optional<long long> points;
};

// Reads a points cell as a number: ASCII digits, blanks around them allowed, at most 18 of them.
std::optional<long long> PointsNumber(std::string_view cell);

// The score list request and its points.
PointsReading RefreshPoints(Session& session, const Services& services);

// The points cell of the score list page: the first " <td>…</td>" at or after 62 bytes past the
// first odd row marker (position 61 when there is none); empty when nothing is found.
Text ParsePoints(std::string_view page);

}  // namespace qinglan
