#include "account/account_store.h"

#include <unordered_map>

#include <QFile>
#include <QFileInfo>

#include "account/profile_file.h"
#include "account/protect.h"

namespace qinglan {
namespace {

constexpr std::string_view kAccountBox = "登陆_账号";
constexpr std::string_view kPasswordBox = "登陆_密码";
constexpr std::string_view kRemember = "记住密码";
constexpr std::string_view kPasswordKey = "密码";
constexpr std::size_t kValueBuffer = 10240;

Text ReadWholeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return BytesToText(Bytes(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void ShowPassword(Controls& controls, const QString& account_file) {
  const Text password = ReadPassword(controls.ReadText(kAccountBox), account_file);
  controls.SetText(kPasswordBox, password);
  if (!password.empty()) controls.SetTicked(kRemember, true);
}

}  // namespace

QString AccountFilePath() { return DataFolder() + QStringLiteral(u"/4399加密.ini"); }

void LoadAccounts(Controls& controls, const QString& account_file) {
  const Text text = ReadWholeFile(account_file);
  // Every "]" counts, and each name is looked for after the first place the previous name's bytes
  // occur anywhere in the text. For a file only we wrote this lists each section once, in order.
  // Each name depends only on the one before, so a name seen before repeats what followed it: the
  // walk remembers that, and a damaged file full of "]" costs one search per distinct name, not one
  // scan of the whole file per "]".
  const Pos count = CountOccurrences(text, "]");
  std::unordered_map<Text, Text> next_of;
  Text previous;
  for (Pos i = 0; i < count; ++i) {
    auto [it, fresh] = next_of.try_emplace(previous);
    if (fresh) it->second = TextBetween(text, "[", "]", FindText(text, previous));
    controls.AddItem(kAccountBox, it->second);
    previous = it->second;
  }
  if (count > 0) controls.SelectItem(kAccountBox, 0);
  ShowPassword(controls, account_file);
}

Text ReadPassword(std::string_view account, const QString& account_file) {
  std::size_t skip = 0;
  while (skip < account.size() && static_cast<unsigned char>(account[skip]) <= 32) ++skip;
  account.remove_prefix(skip);
  if (account.empty()) return {};
  return UnprotectPassword(ReadProfileString(account_file, account, kPasswordKey, {}, kValueBuffer));
}

void OnAccountPicked(Controls& controls, const QString& account_file) { ShowPassword(controls, account_file); }

bool SaveAccount(Controls& controls, const QString& account_file) {
  const Text account = controls.ReadText(kAccountBox);
  Text value;
  if (controls.IsTicked(kRemember)) {
    std::optional<Text> sealed = ProtectPassword(controls.ReadText(kPasswordBox));
    // Never store it in the clear, and never store what could not be read back whole.
    if (!sealed || sealed->size() >= kValueBuffer) return false;
    value = std::move(*sealed);
  }
  if (!EnsurePrivateFolder(QFileInfo(account_file).absolutePath())) return false;
  const bool written = WriteProfileString(account_file, account, kPasswordKey, value);
  const bool hidden = QFile::setPermissions(account_file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return written && hidden;
}

}  // namespace qinglan
