#include "net/cookies.h"

#include <unordered_set>

namespace qinglan {

Text CookieName(std::string_view item) {
  const Pos eq = FindText(item, "=");
  return TrimSpaces(eq == -1 ? item : item.substr(0, static_cast<std::size_t>(eq - 1)));
}

bool HasCookieNamed(const TextList& items, std::string_view name) {
  for (const Text& item : items) {
    if (CookieName(item) == name) return true;
  }
  return false;
}

Pos IndexOfItem(const TextList& items, std::string_view text) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) return static_cast<Pos>(i) + 1;
  }
  return -1;
}

Text RemoveDuplicateItems(std::string_view text, std::string_view delimiter) {
  std::unordered_set<std::string_view> seen;
  Text out;
  out.reserve(text.size());
  const TextList items = SplitText(text, delimiter);
  for (const Text& item : items) {
    if (!seen.insert(item).second) continue;
    out += item;
    out += delimiter;
  }
  return LeftText(out, TextLength(out) - TextLength(delimiter));
}

Text MergeCookies(Text& cookies, Text& returned) {
  cookies = RemoveSpaces(cookies);
  returned = RemoveSpaces(returned);
  TextList merged = SplitText(returned, ";");
  // Names already in merged, kept beside it so that the test per earlier item is a hash look-up.
  std::unordered_set<Text> names;
  names.reserve(merged.size() * 2 + 8);
  for (const Text& m : merged) names.insert(CookieName(m));
  for (Text& o : SplitText(cookies, ";")) {
    if (names.insert(CookieName(o)).second) merged.push_back(std::move(o));
  }
  Text text;
  for (const Text& m : merged) {
    if (RightText(m, 8) == "=deleted") continue;
    text += m;
    text += "; ";
  }
  text = LeftText(text, TextLength(text) - 2);
  cookies = RemoveDuplicateItems(text, "; ");
  return cookies;
}

}  // namespace qinglan
