#include "app/key_notice_text.h"

#include <QFile>

#include "text/codepage.h"

namespace qinglan {
namespace {

Text Ansi(const QString& text) {
  return Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                         static_cast<std::size_t>(text.size())));
}

Text Why(const KeyNotice& notice) {
  if (notice.read_back_failed) return "密钥环没有交回同一个密钥";
  switch (notice.keyring) {
    case KeyringState::kNoBus:
      return "没有会话总线";
    case KeyringState::kNoService:
      return "没有密钥环服务";
    case KeyringState::kNoCollection:
      return "密钥环没有默认集合";
    case KeyringState::kLocked:
      return "密钥环已锁定";
    case KeyringState::kNotLasting:
      return "密钥环的默认集合只保存到会话结束";
    case KeyringState::kTimedOut:
      return "密钥环10秒内没有应答";
    case KeyringState::kRefused:
      return "密钥环拒绝了访问";
    case KeyringState::kAnswers:
    case KeyringState::kNoProgram:
      break;
  }
  return "没有使用密钥环";
}

}  // namespace

Text KeyNoticeStatusLine(const KeyNotice& notice) {
  const Text file = Ansi(notice.key_file);
  switch (notice.kind) {
    case KeyNotice::Kind::kKeptInFile:
    case KeyNotice::Kind::kFileKeyStays:
      return "记住的密码的密钥保存在文件里（" + Why(notice) + "）：" + file;
    case KeyNotice::Kind::kNoKeyHere:
      return "记住的密码的密钥无法读取（" + Why(notice) + "），也没有密钥文件";
    case KeyNotice::Kind::kMovedIntoKeyring:
      return "记住的密码的密钥已从文件移入密钥环";
    case KeyNotice::Kind::kCopiedToFile:
      return "记住的密码的密钥原本只保存到会话结束，已复制到文件：" + file;
    case KeyNotice::Kind::kMadePrivate:
      return "已将这些文件改为只有自己可以读写：" + Ansi(notice.paths.join(QStringLiteral(u"，")));
  }
  return {};
}

}  // namespace qinglan
