#include "net/url.h"

namespace qinglan {

Text UrlHost(std::string_view address, bool keep_port) {
  Text t = ToLowerText(address);
  if (RightText(t, 1) != "/") t += '/';
  if (LeftText(t, 8) == "https://") {
    t = TextBetween(t, "https://", "/");
  } else {
    if (FindText(t, "http://") == -1) t.insert(0, "http://");
    t = TextBetween(t, "http://", "/");
  }
  if (!keep_port) {
    const Pos p = FindText(t, ":");
    if (p != -1) t = LeftText(t, p - 1);
  }
  return t;
}

std::int32_t UrlPort(std::string_view address) {
  const Text h = UrlHost(address, true);
  const Pos p = FindTextReverse(h, ":");
  if (p == -1) return ToLowerText(LeftText(address, 5)) == "https" ? 443 : 80;
  return TextToInt(RightText(h, TextLength(h) - p));
}

bool HasWebScheme(std::string_view address) {
  const Text front = ToLowerText(LeftText(address, 8));
  return front.starts_with("http://") || front.starts_with("https://");
}

Text UrlPath(std::string_view address) {
  const Text h = UrlHost(address);
  const Pos a = FindText(address, h, 1, true);
  const Pos s = FindText(address, "/", a, true);
  if (s == -1) return "/";
  return RightText(address, TextLength(address) - s + 1);
}

}  // namespace qinglan
