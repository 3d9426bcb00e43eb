// Saved accounts at start-up and the user's pick, through the real window.
#include <QComboBox>
#include <QTest>

#include "account/account_store.h"
#include "app/account_box.h"
#include "site_window.h"

namespace qinglan {
namespace {

using testing::SiteWindowTest;

TEST_F(SiteWindowTest, SavedAccountsAreListedAtStartAndAPickShowsItsPassword) {
  // alice saved without her password, bob with his: two logins as the program does them.
  for (const auto& [account, password, remember] :
       {std::tuple{"alice", "", false}, std::tuple{"bob", "bob-secret", true}}) {
    MainWindow login(settings_);
    login.SetText(Ctl::登陆_账号, account);
    login.SetText(Ctl::登陆_密码, password);
    login.SetTicked(Ctl::记住密码, remember);
    KeyStore keys(DefaultKeyStoreOptions());
    ASSERT_TRUE(SaveAccount(login, keys));
  }

  MainWindow& window = Window();
  ASSERT_EQ(OnMainWindowCreated(window, session_, Svc()), StartupOutcome::kShowWindow);
  auto* accounts = window.findChild<QComboBox*>(testing::Unicode("登陆_账号"));
  ASSERT_NE(accounts, nullptr);
  ASSERT_EQ(accounts->count(), 2);
  EXPECT_EQ(accounts->itemText(0), QStringLiteral("alice"));
  EXPECT_EQ(accounts->itemText(1), QStringLiteral("bob"));
  EXPECT_EQ(window.ReadText(Ctl::登陆_账号), "alice");
  EXPECT_EQ(window.ReadText(Ctl::登陆_密码), "");
  EXPECT_FALSE(window.IsTicked(Ctl::记住密码));

  // The user picks bob: his password shows and the box is ticked.
  QTest::keyClick(accounts, Qt::Key_Down);
  EXPECT_EQ(window.ReadText(Ctl::登陆_账号), "bob");
  EXPECT_EQ(window.ReadText(Ctl::登陆_密码), "bob-secret");
  EXPECT_TRUE(window.IsTicked(Ctl::记住密码));

  // Back to alice: her empty password shows and the tick stays.
  QTest::keyClick(accounts, Qt::Key_Up);
  EXPECT_EQ(window.ReadText(Ctl::登陆_账号), "alice");
  EXPECT_EQ(window.ReadText(Ctl::登陆_密码), "");
  EXPECT_TRUE(window.IsTicked(Ctl::记住密码));
}

TEST_F(SiteWindowTest, NoAccountFileLeavesTheBoxesEmpty) {
  MainWindow& window = Window();
  ASSERT_EQ(OnMainWindowCreated(window, session_, Svc()), StartupOutcome::kShowWindow);
  EXPECT_EQ(window.findChild<QComboBox*>(testing::Unicode("登陆_账号"))->count(), 0);
  EXPECT_EQ(window.ReadText(Ctl::登陆_账号), "");
  EXPECT_EQ(window.ReadText(Ctl::登陆_密码), "");
  EXPECT_FALSE(window.IsTicked(Ctl::记住密码));
}

}  // namespace
}  // namespace qinglan
