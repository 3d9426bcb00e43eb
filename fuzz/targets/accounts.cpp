// The account listing's walk over any file: the names listed, in order, against the walk done
// plainly (one search per "]", no memo), then the first name selected with its saved password. The
// same walk under small bounds, taken from the file's first two bytes, against the plain walk's
// first names.
#include <QString>
#include <string>

#include "account/account_list.h"
#include "account/account_store.h"
#include "account/recording_controls.h"
#include "app/account_box.h"
#include "fuzz_input.h"
#include "reference.h"
#include "scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qinglan;
  using namespace qinglan::fuzz;
  const std::string path_bytes = ScratchDir() + "/accounts.ini";
  const QString path = QString::fromStdString(path_bytes);
  const std::string file(reinterpret_cast<const char*>(data), size);
  WriteFile(path_bytes, file);
  const std::string args = "file " + Show(file);

  test_support::RecordingControls controls;
  LoadAccounts(controls, PasswordKeys(), path);
  const TextList& listed = controls.items[Ctl::登陆_账号];
  bool expected_cut = false;
  const TextList expected =
      reference::AccountNames(BytesToText(Bytes(file)), kMaxListedNames, kMaxListedBytes, expected_cut);
  FUZZ_CHECK(listed == expected, args + "\nlisted " + std::to_string(listed.size()) + " names, expected " +
                                     std::to_string(expected.size()));

  FUZZ_CHECK(controls.status.count(1) == (expected_cut ? 1U : 0U), args + "\nthe status line on the cut");

  const std::size_t max_names = size > 0 ? data[0] % 16 : 0;
  const std::size_t max_bytes = size > 1 ? data[1] % 64 : 0;
  bool cut = false;
  const TextList first = reference::AccountNames(BytesToText(Bytes(file)), max_names, max_bytes, cut);
  const AccountList bounded = ListAccountNames(BytesToText(Bytes(file)), max_names, max_bytes);
  FUZZ_CHECK(bounded.names == first && bounded.cut == cut,
             args + "\nbounds " + std::to_string(max_names) + " names, " + std::to_string(max_bytes) +
                 " bytes: listed " + std::to_string(bounded.names.size()) + (bounded.cut ? " cut" : "") +
                 ", expected " + std::to_string(first.size()) + (cut ? " cut" : ""));

  const Text shown = controls.ReadText(Ctl::登陆_账号);
  FUZZ_CHECK(shown == (expected.empty() ? Text() : expected.front()), args + "\nselected " + Show(shown));
  const Text password = ReadPassword(shown, PasswordKeys(), path);
  FUZZ_CHECK(controls.ReadText(Ctl::登陆_密码) == password,
             args + "\npassword box " + Show(controls.ReadText(Ctl::登陆_密码)));
  FUZZ_CHECK(controls.IsTicked(Ctl::记住密码) == !password.empty(), args);
  return 0;
}
