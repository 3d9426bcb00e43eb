// Slow, plain versions of the readers of the settings file (past what Qt reads of it), the login reply and
// the reply headers, written from their rules as reference.h's are: loops over characters and lines, the
// searches of reference.h, vectors scanned from the front. Kept apart from the text references.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/login.h"
#include "core/settings.h"
#include "net/request.h"
#include "text/text.h"

namespace qinglan::reference {

// The settings file's top-level keys and their values as QSettings reads the INI file (the
// platform's part), a value read as a list joined again by commas, trimmed of spaces and tabs.
struct SettingLine {
  std::u16string key;
  std::u16string value;
};
std::vector<SettingLine> TopLevelSettings(const std::string& path);

// The defaults overridden by those pairs.
Settings ReadSettings(const std::string& path, Settings settings = DefaultSettings());

// The settings keys and the fields they name, the member ids apart.
struct SettingKey {
  std::u16string_view key;
  Text& (*field)(Settings&);
};
const std::vector<SettingKey>& SettingKeys();

// The login reply's classification.
LoginReply ReadLoginReply(std::string_view body);

// The lines libcurl hands over for one transfer, each with its line end: the last reply's block,
// from its status line up to and including the blank line that ends it.
std::string FinalReplyHeaders(const std::vector<std::string>& lines);

// The redirect rules. AddressOrigin is the program's (checked on its own by the target); the
// decisions are taken here from the addresses' texts.
std::optional<RequestHop> NextHop(const RequestHop& hop, long status, std::string_view location,
                                  std::string_view first_origin);

// "https:" at the front, in any letter case.
bool IsHttps(std::string_view address);

}  // namespace qinglan::reference
