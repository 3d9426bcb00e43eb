#include "app/account_box.h"

#include <string>

namespace qinglan {
namespace {

constexpr Ctl kAccountBox = Ctl::登陆_账号;
constexpr Ctl kPasswordBox = Ctl::登陆_密码;
constexpr Ctl kRemember = Ctl::记住密码;

void ShowPassword(Controls& controls, KeyStore& keys, const QString& account_file) {
  const Text password = ReadPassword(controls.ReadText(kAccountBox), keys, account_file);
  controls.SetText(kPasswordBox, password);
  if (!password.empty()) controls.SetTicked(kRemember, true);
}

}  // namespace

void LoadAccounts(Controls& controls, KeyStore& keys, const QString& account_file) {
  const AccountList list = ReadAccountList(account_file);
  for (const Text& name : list.names) controls.AddItem(kAccountBox, name);
  if (!list.names.empty()) controls.SelectItem(kAccountBox, 0);
  if (list.cut) {
    controls.SetStatusPart(1,
                           "账号文件过大或已损坏，只列出了前" + std::to_string(list.names.size()) + "个账号");
  }
  ShowPassword(controls, keys, account_file);
}

void OnAccountPicked(Controls& controls, KeyStore& keys, const QString& account_file) {
  ShowPassword(controls, keys, account_file);
}

bool SaveAccount(Controls& controls, KeyStore& keys, const QString& account_file) {
  switch (StoreAccount(controls.ReadText(kAccountBox), controls.ReadText(kPasswordBox),
                       controls.IsTicked(kRemember), keys, account_file)) {
    case SaveResult::kSaved:
      return true;
    case SaveResult::kLockBusy:
      controls.SetStatusPart(1, "账号未保存：另一个青岚助手正在写账号文件");
      break;
    case SaveResult::kSymlink:
      controls.SetStatusPart(1, "账号未保存：账号文件是符号链接");
      break;
    case SaveResult::kPasswordNotKept:
      controls.SetStatusPart(1, "账号已保存，但密码未能记住");
      break;
    case SaveResult::kFailed:
      break;
  }
  return false;
}

}  // namespace qinglan
