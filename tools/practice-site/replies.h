// Pieces the community pages share: the site's JSON-like replies, form and cookie reading, the
// member behind a request, the site's idea of today, and dropping a connection unanswered.
#pragma once

#include <httplib.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "practice-site/site.h"

namespace qinglan::practice {

using Fields = std::vector<std::pair<std::string, std::string>>;

// u8"…" literals as the byte string the pages are made of.
std::string Utf8(std::u8string_view text);
std::u16string Digits(long long number);

// {"msg":"…","result":"…","template":"…"}: ASCII, every other character as \uXXXX (lower-case hex).
std::string JsonReply(std::u16string_view msg, std::u16string_view result = {},
                      std::u16string_view tmpl = {});
void SendJson(httplib::Response& res, std::string body);
// A page in code page 936 (the program's own narrow literals are already those bytes).
void SendGbkPage(httplib::Response& res, std::string body);
void SendUtf8Page(httplib::Response& res, std::string body);

// A form body's fields in written order, percent-decoded to bytes ("+" is a blank, as in forms).
Fields FormFields(std::string_view body);
// The first field of that name, if any.
const std::string* FindField(const Fields& fields, std::string_view name);

// Every byte outside A-Z a-z 0-9 - . _ ~ as %XX.
std::string PercentEncode(std::string_view bytes);

// The value of the first cookie of that name in the request's Cookie headers ("" when missing).
std::string CookieValue(const httplib::Request& req, std::string_view name);

// The account whose Pauth cookie the request carries; nothing for a visitor. With the switch
// "session_days" = N, a session stops being known N days (by Today) after its login.
std::optional<std::string> CurrentMember(const httplib::Request& req, PracticeSite& site);

// With the switch "warning" = "always", or = an account name for that member, the sign-in and the
// task centre answer every member request with the site's warning, WarningReply.
bool Warns(const PracticeSite& site, const std::optional<std::string>& account);
std::string WarningReply();

// The date the site counts days by: the "day" switch when set, else the local date YYYY-MM-DD.
std::string Today(const PracticeSite& site);

// Shuts the request's own connection so the peer gets no reply at all. False when the connection
// cannot be found; the caller then answers something else.
bool DropConnection(const httplib::Request& req);

}  // namespace qinglan::practice
