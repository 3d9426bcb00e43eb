// The window's and the command line's side of text: code page 936 both ways, one account name rule,
// and outside text made safe to show.
#include "core/qt_text.h"

#include <gtest/gtest.h>

namespace qinglan {
namespace {

TEST(CodePageText, RoundTripsAndFallsBack) {
  const QString chinese = QString::fromUtf16(u"青岚 abc");
  EXPECT_EQ(ToCodePage(chinese), "\xC7\xE0\xE1\xB0 abc");
  EXPECT_EQ(FromCodePage("\xC7\xE0\xE1\xB0 abc"), chinese);
  EXPECT_EQ(FromCodePage(ToCodePage(chinese)), chinese);
  EXPECT_EQ(ToCodePage(QString::fromUtf16(u"\U0001F600")), "?");  // none in the code page, no best fit
  EXPECT_EQ(FromCodePage(""), QString());
}

TEST(AccountNames, FoldOnlyAsciiLetters) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool same;
  };
  const Case cases[] = {
      {u"Alice", u"alice", true}, {u"ALICE", u"alicE", true}, {u"alice", u"alice ", false},
      {u"Ä", u"ä", false},        {u"青岚A", u"青岚a", true}, {u"x]y", u"X]Y", true},
      {u"[", u"{", false},  // '[' + 32 is '{': only A to Z fold
  };
  for (const Case& c : cases) {
    const QString a = QString::fromUtf16(c.a);
    const QString b = QString::fromUtf16(c.b);
    SCOPED_TRACE(a.toStdString() + " / " + b.toStdString());
    EXPECT_EQ(SameAccountName(a, b), c.same);
    EXPECT_EQ(FoldedAccountName(a) == FoldedAccountName(b), c.same);
  }
  EXPECT_EQ(FoldedAccountName(u"MiXeD-Name_9"), QStringLiteral(u"mixed-name_9"));
}

TEST(EscapeControlsOfCharacters, MatchesTheUtf8Rule) {
  EXPECT_EQ(EscapeControls(QString::fromUtf16(u"a\u001b[0m\u0085\t青")),
            QString::fromUtf16(u"a\\x1b[0m\\x85\\x09青"));
  EXPECT_EQ(EscapeControls(QString::fromUtf16(u"a\tb"), true), QStringLiteral(u"a\tb"));
}

}  // namespace
}  // namespace qinglan
