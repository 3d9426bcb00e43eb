#include "account/session_store.h"

#include <QFile>
#include <QFileInfo>
#include <optional>
#include <vector>

#include "account/file_lock.h"
#include "account/profile_file.h"
#include "account/protect.h"

namespace qinglan {
namespace {

constexpr std::string_view kSessionKey = kSessionValueKey;
// A site's cookies run to a few kilobytes; sealed, a third more.
constexpr std::size_t kValueBuffer = kSessionValueBuffer;

std::string_view SkipLeadingBlanks(std::string_view account) {
  std::size_t skip = 0;
  while (skip < account.size() && static_cast<unsigned char>(account[skip]) <= 32) ++skip;
  return account.substr(skip);
}

Text Open(std::string_view stored, KeyStore& keys) {
  if (!stored.starts_with(kProtectedMark)) return {};  // never a session in the clear
  for (const SecureBuffer& key : keys.OpeningKeys()) {
    if (std::optional<SecureBuffer> cookies = OpenSealedValue(stored, key)) {
      const std::string_view bytes = cookies->view();
      return Text(bytes.substr(0, bytes.find('\0')));
    }
  }
  return {};
}

// Runs change on the session file under its lock, the file made owner-only afterwards.
template <typename Change>
bool Changed(const QString& account_file, Change change) {
  const QString file = SessionFilePath(account_file);
  if (!EnsurePrivateFolder(QFileInfo(file).absolutePath())) return false;
  AccountFileLock lock(file);
  if (!lock.Take()) return false;
  // Written through, a link would have us add to and open up a file wherever it points.
  if (QFileInfo(file).isSymLink()) return false;
  const bool changed = change(file);
  const bool private_file = !QFileInfo::exists(file) ||
                            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return changed && private_file;
}

bool RemoveSections(const QString& file, std::string_view account, int* removed = nullptr) {
  if (!QFileInfo::exists(file)) return true;
  const std::optional<int> count = RemoveProfileSection(file, account);
  if (removed != nullptr) *removed = count.value_or(0);
  return count.has_value();
}

}  // namespace

QString SessionFilePath(const QString& account_file) {
  return QFileInfo(account_file).absolutePath() + QStringLiteral(u"/sessions.ini");
}

KeepResult KeepSession(std::string_view account, std::string_view cookies, KeyStore& keys,
                       const QString& account_file) {
  account = SkipLeadingBlanks(account);
  if (account.empty()) return KeepResult::kFailed;
  if (cookies.empty())
    return ForgetKeptSession(account, account_file) == ForgetResult::kFailed ? KeepResult::kFailed
                                                                             : KeepResult::kKept;
  std::optional<Text> sealed = ProtectPassword(cookies, keys);
  if (!sealed || sealed->size() >= kValueBuffer) {
    // An older session must not outlive one that could not be kept: it no longer is the account's.
    ForgetKeptSession(account, account_file);
    return sealed ? KeepResult::kFailed : KeepResult::kNoKey;
  }
  const bool kept = Changed(account_file, [&](const QString& file) {
    return WriteProfileString(file, account, kSessionKey, *sealed);
  });
  return kept ? KeepResult::kKept : KeepResult::kFailed;
}

Text KeptSession(std::string_view account, KeyStore& keys, const QString& account_file) {
  account = SkipLeadingBlanks(account);
  const QString file = SessionFilePath(account_file);
  if (account.empty() || !QFileInfo::exists(file)) return {};
  return Open(ReadProfileString(file, account, kSessionKey, {}, kValueBuffer), keys);
}

ForgetResult ForgetKeptSession(std::string_view account, const QString& account_file) {
  account = SkipLeadingBlanks(account);
  if (account.empty()) return ForgetResult::kNone;
  const QString file = SessionFilePath(account_file);
  if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink()) return ForgetResult::kNone;
  int removed = 0;
  if (!Changed(account_file, [&](const QString& path) { return RemoveSections(path, account, &removed); }))
    return ForgetResult::kFailed;
  return removed > 0 ? ForgetResult::kForgotten : ForgetResult::kNone;
}

}  // namespace qinglan
