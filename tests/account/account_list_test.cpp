#include "account/account_list.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace qinglan {
namespace {

constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

// The walk as written plainly: one search of the whole text per "]", nothing remembered.
TextList PlainWalk(std::string_view text) {
  TextList names;
  const Pos n = CountOccurrences(text, "]");
  Text previous;
  for (Pos i = 0; i < n; ++i) {
    Text name = TextBetween(text, "[", "]", FindText(text, previous));
    names.push_back(name);
    previous = std::move(name);
  }
  return names;
}

// What the bounds let through of a walk: its first names, at most max_names, and no more bytes
// than max_bytes together.
AccountList Bounded(const TextList& walk, std::size_t max_names, std::size_t max_bytes) {
  AccountList list;
  std::size_t bytes = 0;
  for (const Text& name : walk) {
    if (list.names.size() == max_names || name.size() > max_bytes - bytes) {
      list.cut = true;
      break;
    }
    bytes += name.size();
    list.names.push_back(name);
  }
  return list;
}

void ExpectSameAsPlainWalk(std::string_view text) {
  const TextList walk = PlainWalk(text);
  const AccountList all = ListAccountNames(text, kUnbounded, kUnbounded);
  EXPECT_EQ(all.names, walk);
  EXPECT_FALSE(all.cut);
  std::size_t walk_bytes = 0;
  for (const Text& name : walk) walk_bytes += name.size();
  // Bounds at, around and below every length and byte count the walk reaches.
  for (std::size_t names = 0; names <= walk.size() + 1; ++names) {
    for (const std::size_t bytes : {std::size_t{0}, std::size_t{1}, walk_bytes / 2,
                                    walk_bytes - walk_bytes / 3, walk_bytes, kUnbounded}) {
      const AccountList got = ListAccountNames(text, names, bytes);
      const AccountList want = Bounded(walk, names, bytes);
      ASSERT_EQ(got.names, want.names) << "max_names " << names << ", max_bytes " << bytes;
      ASSERT_EQ(got.cut, want.cut) << "max_names " << names << ", max_bytes " << bytes;
    }
  }
}

TEST(AccountList, AgreesWithThePlainWalkOnDamagedFiles) {
  const std::string key = "\r\n\xC3\xDC\xC2\xEB=\r\n";  // 密码
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"sections we wrote", "[alice]" + key + "[bob]" + key + "[\xD5\xC5\xC8\xFD]" + key},
      {"a ] in a value", "[alice]\r\n\xC3\xDC\xC2\xEB=a]b\r\n[bob]" + key},
      {"a name inside an earlier one", "[bob]" + key + "[bo]" + key + "[x]" + key},
      {"a name inside a later one", "[bo]" + key + "[bob]" + key + "[ob]" + key},
      {"a name inside a value before its section",
       "[a]\r\n\xC3\xDC\xC2\xEB=carol\r\n[carol]" + key + "[d]" + key},
      {"a name that starts inside another's header", "[xab]" + key + "[ab]" + key + "[b]" + key},
      {"only closing brackets", std::string(50, ']')},
      {"closing brackets before any opening", "]]][a]]]"},
      {"opening brackets without a close", "[a][b[c[d"},
      {"nested opening brackets", "[[[[a]]]]][b]"},
      {"empty names", "[][][a][]]"},
      {"a ] trail byte inside a name", "[\x81]z]" + key + "[z]" + key},
      {"a name's bytes as the trail of a character",
       "\x81"
       "b[b][c]]]]"},
      {"a [ trail byte before a name", "\x81[a]\x81[b][c]"},
      {"a name ending the text", "[a]\r\n[abc"},
      {"a lone high byte at the end", "[a]]\x81"},
      {"repeating cycle", "[a][b][a][c]]]]]]]]]]]"},
      {"names that are prefixes of each other", "[abc][ab][a][abcd]]]]]]"},
      {"brackets inside names", "[a[b]][b]][a[b]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectSameAsPlainWalk(c.text);
  }
}

// Random texts over the bytes that matter to the walk: brackets, a few letters, two-byte
// characters whose trail byte is a bracket or a letter, and lone high bytes.
TEST(AccountList, AgreesWithThePlainWalkOnRandomTexts) {
  const std::string pieces[] = {"[",
                                "]",
                                "[",
                                "]",
                                "a",
                                "b",
                                "ab",
                                "\x81]",
                                "\x81[",
                                "\x81"
                                "a",
                                "\xC3\xDC",
                                "\r\n",
                                "\x81"};
  std::mt19937 rng(4399);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const std::size_t length = rng() % 60;
    while (text.size() < length) text += pieces[rng() % std::size(pieces)];
    SCOPED_TRACE(text);
    ExpectSameAsPlainWalk(text);
    if (HasFailure()) return;
  }
}

TEST(AccountList, ManySectionsAreListedUpToTheBound) {
  std::string text;
  for (int i = 0; i < 40000; ++i)
    text += "[user" + std::to_string(i) + "]\r\n\xC3\xDC\xC2\xEB=QLPW1:AAAA\r\n";
  const AccountList list = ListAccountNames(text);
  ASSERT_EQ(list.names.size(), kMaxListedNames);
  EXPECT_TRUE(list.cut);
  for (std::size_t i = 0; i < list.names.size(); ++i) ASSERT_EQ(list.names[i], "user" + std::to_string(i));

  text.resize(text.find("[user9000]"));
  const AccountList whole = ListAccountNames(text);
  EXPECT_EQ(whole.names.size(), 9000U);
  EXPECT_FALSE(whole.cut);
}

// Each step of this walk moves one "[" further and lists a name one byte shorter: the names
// together grow with the square of the text, so the bytes bound ends the list.
TEST(AccountList, NamesThatTogetherGrowTooLongAreCut) {
  constexpr std::size_t k = 4000;
  const std::string text = std::string(k, '[') + "a]" + std::string(k, ']');
  const AccountList list = ListAccountNames(text);
  ASSERT_TRUE(list.cut);
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < list.names.size(); ++i) {
    ASSERT_EQ(list.names[i], std::string(k - 1 - i, '[') + "a") << i;
    bytes += list.names[i].size();
  }
  EXPECT_LE(bytes, kMaxListedBytes);
  EXPECT_GT(bytes + (k - list.names.size()), kMaxListedBytes) << "the next name would have fitted";
}

}  // namespace
}  // namespace qinglan
