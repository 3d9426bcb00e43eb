// The account listing's walk over any file: the names listed, in order, against the walk done
// plainly (one search per "]", no memo), then the first name selected with its saved password.
#include <string>

#include <QString>

#include "account/account_store.h"
#include "account/recording_controls.h"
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
  LoadAccounts(controls, path);
  const TextList& listed = controls.items["登陆_账号"];
  const TextList expected = reference::AccountNames(BytesToText(Bytes(file)));
  FUZZ_CHECK(listed == expected, args + "\nlisted " + std::to_string(listed.size()) + " names, expected " +
                                     std::to_string(expected.size()));

  const Text shown = controls.ReadText("登陆_账号");
  FUZZ_CHECK(shown == (expected.empty() ? Text() : expected.front()), args + "\nselected " + Show(shown));
  const Text password = ReadPassword(shown, path);
  FUZZ_CHECK(controls.ReadText("登陆_密码") == password, args + "\npassword box " + Show(controls.ReadText("登陆_密码")));
  FUZZ_CHECK(controls.IsTicked("记住密码") == !password.empty(), args);
  return 0;
}
