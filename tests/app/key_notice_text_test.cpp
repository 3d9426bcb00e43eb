// The key store's notices as the window's status line says them: the window's own texts, byte for
// byte, for every kind of notice and every reason the keyring gives.
#include "app/key_notice_text.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace qinglan {
namespace {

TEST(KeyNoticeText, TheWindowsOwnTexts) {
  const QString file = QStringLiteral(u"/home/m/.config/qinglan/password.key");
  const struct {
    KeyNotice notice;
    Text line;
  } cases[] = {
      {{KeyNotice::Kind::kKeptInFile, KeyringState::kNoBus, false, file, {}},
       "记住的密码的密钥保存在文件里（没有会话总线）：/home/m/.config/qinglan/password.key"},
      {{KeyNotice::Kind::kKeptInFile, KeyringState::kLocked, false, file, {}},
       "记住的密码的密钥保存在文件里（密钥环已锁定）：/home/m/.config/qinglan/password.key"},
      {{KeyNotice::Kind::kKeptInFile, KeyringState::kTimedOut, false, file, {}},
       "记住的密码的密钥保存在文件里（密钥环10秒内没有应答）：/home/m/.config/qinglan/password.key"},
      {{KeyNotice::Kind::kKeptInFile, KeyringState::kNoService, false, file, {}},
       "记住的密码的密钥保存在文件里（没有密钥环服务）：/home/m/.config/qinglan/password.key"},
      {{KeyNotice::Kind::kKeptInFile, KeyringState::kNoCollection, false, file, {}},
       "记住的密码的密钥保存在文件里（密钥环没有默认集合）：/home/m/.config/qinglan/password.key"},
      {{KeyNotice::Kind::kKeptInFile, KeyringState::kRefused, false, file, {}},
       "记住的密码的密钥保存在文件里（密钥环拒绝了访问）：/home/m/.config/qinglan/password.key"},
      {{KeyNotice::Kind::kMovedIntoKeyring, KeyringState::kAnswers, false, file, {}},
       "记住的密码的密钥已从文件移入密钥环"},
      {{KeyNotice::Kind::kFileKeyStays, KeyringState::kNotLasting, false, file, {}},
       "记住的密码的密钥保存在文件里（密钥环的默认集合只保存到会话结束）：/home/m/.config/qinglan/"
       "password.key"},
      {{KeyNotice::Kind::kFileKeyStays, KeyringState::kAnswers, true, file, {}},
       "记住的密码的密钥保存在文件里（密钥环没有交回同一个密钥）：/home/m/.config/qinglan/password.key"},
      {{KeyNotice::Kind::kNoKeyHere, KeyringState::kLocked, false, file, {}},
       "记住的密码的密钥无法读取（密钥环已锁定），也没有密钥文件"},
      {{KeyNotice::Kind::kCopiedToFile, KeyringState::kNotLasting, false, file, {}},
       "记住的密码的密钥原本只保存到会话结束，已复制到文件：/home/m/.config/qinglan/password.key"},
      {{KeyNotice::Kind::kMadePrivate, KeyringState::kAnswers, false, file,
        QStringList{QStringLiteral(u"/a"), QStringLiteral(u"/b")}},
       "已将这些文件改为只有自己可以读写：/a，/b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(KeyNoticeStatusLine(c.notice), c.line);
  }
}

}  // namespace
}  // namespace qinglan
