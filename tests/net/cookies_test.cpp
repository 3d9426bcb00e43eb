// Folding a reply's cookies into the session's cookie text.
#include "net/cookies.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qinglan {
namespace {

struct MergeCase {
  std::string_view cookies;
  std::string_view returned;
  std::string_view merged;
  std::string_view returned_after;
};

TEST(MergeCookies, Table) {
  const MergeCase cases[] = {
      {"", "", "", ""},
      {"a=1; b=2", "", "a=1; b=2", ""},
      {"a=1;b=2", "", "a=1; b=2", ""},
      {"a=1; b=2", "b=3", "b=3; a=1", "b=3"},
      {"a=1; b=2", "a=deleted", "b=2", "a=deleted"},
      {"a=1; b=2", "b=deleted; c=3", "c=3; a=1", "b=deleted;c=3"},
      {"a=1", "c=3; d=4", "c=3; d=4; a=1", "c=3;d=4"},
      {"", "c=3; d=4", "c=3; d=4", "c=3;d=4"},
      // One name twice in the reply: both stay unless they are equal as a whole.
      {"", "a=1; a=2", "a=1; a=2", "a=1;a=2"},
      {"", "a=1; a=1", "a=1", "a=1;a=1"},
      // Of several earlier items with one name only the first is kept.
      {"a=1; a=2; b=3", "", "a=1; b=3", ""},
      // Names are case-sensitive; so is the deleted marker.
      {"A=1", "a=2", "a=2; A=1", "a=2"},
      {"a=1", "a=DELETED", "a=DELETED", "a=DELETED"},
      // Only the last eight bytes "=deleted" delete; an empty value replaces.
      {"a=1", "a=x=deleted", "", "a=x=deleted"},
      {"a=1", "a=", "a=", "a="},
      {"a=1", "a=del", "a=del", "a=del"},
      // Spaces, ASCII and full-width, go everywhere, values included.
      {"a=x y", "", "a=xy", ""},
      {"a=1;\xA1\xA1"
       "b=2",
       "", "a=1; b=2", ""},
      {" a = 1 ", " c = 3 ", "c=3; a=1", "c=3"},
      // An item without "=" is all name.
      {"flag; a=1", "", "flag; a=1", ""},
      {"flag=old; a=1", "flag", "flag; a=1", "flag"},
      {"flag; a=1", "flag=on", "flag=on; a=1", "flag=on"},
      // A leading ";" keeps an empty first item; a trailing one adds nothing.
      {";a=1", "c=3", "c=3; ; a=1", "c=3"},
      {"a=1;", "", "a=1", ""},
      // Values may hold "=" and code-page-936 text.
      {"t=a=b; n=中文", "n=文字", "n=文字; t=a=b", "n=文字"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("cookies \"" + std::string(c.cookies) + "\", returned \"" + std::string(c.returned) + "\"");
    Text cookies(c.cookies);
    Text returned(c.returned);
    const Text result = MergeCookies(cookies, returned);
    EXPECT_EQ(cookies, c.merged);
    EXPECT_EQ(result, cookies);
    EXPECT_EQ(returned, c.returned_after);
  }
}

TEST(MergeCookies, MergedTextIsStableUnderAnEmptyReply) {
  Text cookies = "c=3; d=4; a=1";
  Text returned;
  MergeCookies(cookies, returned);
  EXPECT_EQ(cookies, "c=3; d=4; a=1");
}

// A thousand cookies and a thousand returned: the reply's first, in its order, then the earlier
// ones whose names it did not set, in their order; deleted ones gone.
TEST(MergeCookies, ManyCookiesKeepTheirOrder) {
  Text cookies;
  for (int i = 0; i < 1000; ++i)
    cookies += (i ? "; " : "") + ("k" + std::to_string(i)) + "=v" + std::to_string(i);
  // The reply sets k500..k1499 again; every tenth of them is deleted.
  Text returned;
  Text expected;
  for (int i = 500; i < 1500; ++i) {
    const bool deleted = i % 10 == 0;
    const Text item = "k" + std::to_string(i) + (deleted ? "=deleted" : "=n" + std::to_string(i));
    returned += (i > 500 ? "; " : "") + item;
    if (!deleted) expected += (expected.empty() ? "" : "; ") + item;
  }
  for (int i = 0; i < 500; ++i) expected += "; k" + std::to_string(i) + "=v" + std::to_string(i);

  const Text returned_before = returned;
  const Text result = MergeCookies(cookies, returned);
  EXPECT_EQ(cookies, expected);
  EXPECT_EQ(result, expected);
  EXPECT_EQ(returned, RemoveSpaces(returned_before));
}

TEST(RemoveDuplicateItems, KeepsFirstOccurrences) {
  const struct {
    std::string_view text;
    std::string_view delimiter;
    std::string_view expected;
  } cases[] = {
      {"a; b; a", "; ", "a; b"},
      {"a;b;a;c;b", ";", "a;b;c"},
      {"a=1; a=2", "; ", "a=1; a=2"},
      {"a=1; A=1", "; ", "a=1; A=1"},
      {"", "; ", ""},
      {"a;;b;", ";", "a;;b"},
      {";;", ";", ""},
      {"abc", "", "abc"},
      {"中;文;中", ";", "中;文"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + std::string(c.text) + "\" at \"" + std::string(c.delimiter) + "\"");
    EXPECT_EQ(RemoveDuplicateItems(c.text, c.delimiter), c.expected);
  }
}

TEST(CookieItems, NameLookup) {
  EXPECT_EQ(CookieName("a=1"), "a");
  EXPECT_EQ(CookieName("a=b=c"), "a");
  EXPECT_EQ(CookieName("flag"), "flag");
  EXPECT_EQ(CookieName(" a =1"), "a");
  EXPECT_EQ(CookieName("\xA1\xA1名=1"), "名");
  EXPECT_EQ(CookieName("=x"), "");
  EXPECT_EQ(CookieName(""), "");

  const TextList items = {"a=1", "b=2", "flag", " c =3"};
  EXPECT_TRUE(HasCookieNamed(items, "b"));
  EXPECT_TRUE(HasCookieNamed(items, "flag"));
  EXPECT_TRUE(HasCookieNamed(items, "c"));
  EXPECT_FALSE(HasCookieNamed(items, "B"));
  EXPECT_FALSE(HasCookieNamed(items, "a=1"));
  EXPECT_FALSE(HasCookieNamed(items, ""));
  EXPECT_FALSE(HasCookieNamed({}, "a"));
  EXPECT_TRUE(HasCookieNamed({"", "a=1"}, ""));

  const TextList list = {"a", "b", "a", ""};
  EXPECT_EQ(IndexOfItem(list, "a"), 1);
  EXPECT_EQ(IndexOfItem(list, "b"), 2);
  EXPECT_EQ(IndexOfItem(list, ""), 4);
  EXPECT_EQ(IndexOfItem(list, "A"), -1);
  EXPECT_EQ(IndexOfItem(list, "c"), -1);
  EXPECT_EQ(IndexOfItem({}, "a"), -1);
}

}  // namespace
}  // namespace qinglan
