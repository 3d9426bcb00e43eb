// The main window: layout, first-shown state, control operations, user events, links, message box.
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <set>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app_test_support.h"

namespace qinglan {
namespace {

using testing::ControlNamed;
using testing::TestApplication;
using testing::Unicode;

constexpr const char* kTabs = "高级选择夹1";

enum Kind {
  kGroup,
  kTabControl,
  kStatus,
  kLabel,
  kCombo,
  kEdit,
  kPassword,
  kMultiEdit,
  kCheck,
  kButton,
  kPicture,
  kLink
};
enum State : unsigned { kShown = 0, kDisabled = 1, kHidden = 2, kTicked = 4 };

struct Expected {
  const char* name;
  Kind kind;
  const char* container;  // nullptr: the window's client area
  int page;               // page of the tab control, -1 when not on a page
  const char* caption;
  int x, y, w, h;
  unsigned state;
};

// The window as the layout lists it; places relative to the container (the tab control itself for
// controls on its pages).
const Expected kLayout[] = {
    {"分组框1", kGroup, nullptr, -1, "账号设置", 0, 0, 200, 168, kShown},
    {"高级选择夹1", kTabControl, nullptr, -1, "", 200, 5, 616, 160, kShown},
    {"状态条1", kStatus, nullptr, -1, "", 0, 168, 817, 20, kShown},
    {"标签1", kLabel, "分组框1", -1, "账号：", 2, 10, 32, 32, kShown},
    {"登陆_账号", kCombo, "分组框1", -1, "", 34, 18, 136, 20, kShown},
    {"标签2", kLabel, "分组框1", -1, "密码：", 2, 50, 32, 24, kShown},
    {"登陆_密码", kPassword, "分组框1", -1, "", 34, 50, 91, 20, kShown},
    {"记住密码", kCheck, "分组框1", -1, "记住密码", 125, 52, 72, 16, kShown},
    {"标签7", kLabel, "分组框1", -1, "验证码：", 4, 85, 48, 16, kShown},
    {"验证码", kEdit, "分组框1", -1, "免验证码", 48, 80, 56, 24, kDisabled},
    {"图片框1", kPicture, "分组框1", -1, "", 117, 76, 64, 36, kHidden},
    {"登陆", kButton, "分组框1", -1, "登陆", 32, 117, 64, 40, kShown},
    {"退出", kButton, "分组框1", -1, "退出", 112, 117, 64, 40, kDisabled},
    {"标签4", kLabel, kTabs, 0, "个人账号：\r\n\r\n个人名称：\r\n\r\n个人积分：", 8, 34, 104, 64, kShown},
    {"信息_账号", kLabel, kTabs, 0, "未知", 72, 31, 136, 16, kShown},
    {"信息_名称", kLabel, kTabs, 0, "未知", 69, 54, 147, 18, kShown},
    {"信息_积分", kLabel, kTabs, 0, "未知", 69, 80, 139, 16, kShown},
    {"超级链接框3", kLink, kTabs, 0, "刷新积分", 8, 106, 72, 24, kShown},
    {"分组框5", kGroup, kTabs, 0, "辅助公告", 280, 26, 336, 128, kShown},
    {"公告", kMultiEdit, "分组框5", 0, "", 5, 16, 323, 104, kShown},
    {"分组框2", kGroup, kTabs, 1, "新人任务奖励领取[部分要手动完成]", 5, 28, 211, 128, kShown},
    {"分组框3", kGroup, kTabs, 1, "日常任务", 217, 28, 159, 128, kShown},
    {"分组框4", kGroup, kTabs, 1, "特殊任务", 377, 28, 207, 128, kShown},
    {"任务完成", kButton, kTabs, 1, "一键完成", 587, 42, 24, 88, kShown},
    {"超级链接框4", kLink, kTabs, 1, "说明", 584, 138, 32, 16, kShown},
    {"任务a1", kCheck, "分组框2", 1, "绑定手机号", 12, 16, 80, 20, kShown},
    {"任务a2", kCheck, "分组框2", 1, "完善资料", 113, 16, 75, 20, kShown},
    {"任务a3", kCheck, "分组框2", 1, "设置密保", 13, 38, 78, 20, kShown},
    {"任务a4", kCheck, "分组框2", 1, "新手见面礼", 113, 38, 88, 20, kShown},
    {"任务a5", kCheck, "分组框2", 1, "绑定邮箱", 13, 58, 78, 20, kShown},
    {"任务a6", kCheck, "分组框2", 1, "绑定QQ", 113, 58, 88, 20, kShown},
    {"任务a7", kCheck, "分组框2", 1, "上传头像", 13, 80, 78, 20, kShown},
    {"任务a8", kCheck, "分组框2", 1, "群组发帖", 113, 80, 88, 20, kShown},
    {"任务a9", kCheck, "分组框2", 1, "浏览兴趣话题", 13, 103, 99, 20, kTicked},
    {"任务a10", kCheck, "分组框2", 1, "新手大礼包", 113, 103, 88, 20, kShown},
    {"任务b1", kCheck, "分组框3", 1, "查看话题", 12, 16, 72, 24, kTicked},
    {"任务b2", kCheck, "分组框3", 1, "浏览小说", 86, 16, 71, 24, kTicked},
    {"任务b3", kCheck, "分组框3", 1, "群组签到", 12, 41, 71, 24, kTicked},
    {"任务b4", kCheck, "分组框3", 1, "回复动态", 86, 41, 71, 24, kShown},
    {"任务b5", kCheck, "分组框3", 1, "动态点赞", 12, 66, 71, 24, kShown},
    {"任务b6", kCheck, "分组框3", 1, "关注用户", 86, 66, 71, 24, kShown},
    {"任务b7", kCheck, "分组框3", 1, "浏览主页", 12, 88, 71, 24, kShown},
    {"任务c1", kCheck, "分组框4", 1, "逛盒币商城", 12, 16, 80, 24, kTicked},
    {"任务c2", kCheck, "分组框4", 1, "浏览热门话题", 109, 16, 95, 24, kTicked},
    {"任务c3", kCheck, "分组框4", 1, "使用聊天表情", 12, 48, 95, 24, kTicked},
    {"任务c4", kCheck, "分组框4", 1, "收藏话题", 109, 48, 95, 24, kTicked},
    {"任务c5", kCheck, "分组框4", 1, "玩4399游戏", 12, 80, 95, 24, kTicked},
    {"任务c6", kCheck, "分组框4", 1, "@召唤术", 109, 80, 95, 24, kTicked},
    {"签到", kButton, kTabs, 2, "每日签到\r\n[获得1积分]", 8, 34, 88, 40, kShown},
    {"自动_签到", kCheck, kTabs, 2, "自动签到", 103, 40, 80, 24, kShown},
    {"分组框6", kGroup, kTabs, 3, "更新地址", 16, 34, 184, 120, kShown},
    {"超级链接框1", kLink, "分组框6", 3, "城通网盘", 8, 57, 56, 24, kShown},
    {"超级链接框2", kLink, "分组框6", 3, "蓝奏网盘", 65, 56, 56, 24, kShown},
    {"超级链接框5", kLink, "分组框6", 3, "官网网盘", 123, 56, 56, 24, kShown},
    {"分组框7", kGroup, kTabs, 3, "本次更新", 201, 34, 184, 120, kShown},
    {"编辑框1", kMultiEdit, "分组框7", 3,
     "VO.3更新\r\n1.更新新人任务\r\n2.更新日常任务\r\n3.更新特殊任务\r\n4.删除无效功能\r\n5."
     "修复下载地址失效\r\n6.优化检测地址",
     8, 14, 168, 102, kShown},
};

bool HasKind(const QWidget* w, Kind kind) {
  switch (kind) {
    case kGroup:
      return w->inherits("QGroupBox");
    case kTabControl:
    case kStatus:
      return true;  // checked through their own operations below
    case kLabel:
      return w->inherits("QLabel") && dynamic_cast<const QLabel*>(w)->textFormat() == Qt::PlainText;
    case kCombo:
      return w->inherits("QComboBox") && dynamic_cast<const QComboBox*>(w)->isEditable();
    case kEdit:
      return w->inherits("QLineEdit") && dynamic_cast<const QLineEdit*>(w)->echoMode() == QLineEdit::Normal;
    case kPassword:
      return w->inherits("QLineEdit") && dynamic_cast<const QLineEdit*>(w)->echoMode() == QLineEdit::Password;
    case kMultiEdit:
      return w->inherits("QPlainTextEdit");
    case kCheck:
      return w->inherits("QCheckBox");
    case kButton:
      return w->inherits("QPushButton");
    case kPicture:
      return w->inherits("QLabel");
    case kLink:
      return w->inherits("QLabel") && w->font().underline() && w->cursor().shape() == Qt::PointingHandCursor;
  }
  return false;
}

struct Recorded {
  std::vector<std::pair<Text, Text>> messages;  // text, title
  std::vector<QString> links;
  std::vector<std::string> events;
};

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() : settings_(MakeSettings()), window_(settings_) {
    window_.SetMessageBox(
        [this](const Text& text, const Text& title) { seen_.messages.emplace_back(text, title); });
    window_.SetLinkOpener([this](const QUrl& url) { seen_.links.push_back(url.toString()); });
    const auto record = [this](const char* what) {
      return [this, what] { seen_.events.emplace_back(what); };
    };
    window_.SetHandlers({
        .login_clicked = record("login"),
        .logout_clicked = record("logout"),
        .picture_pressed = record("picture"),
        .account_picked = record("account"),
        .sign_in_clicked = record("sign in"),
        .refresh_points_pressed = record("refresh points"),
        .run_tasks_clicked = record("run tasks"),
        .task_notes_pressed = record("task notes"),
        .closed_during_handler = record("closed during handler"),
    });
  }

  static Settings MakeSettings() {
    TestApplication();  // before any widget
    Settings s = DefaultSettings();
    // A source that cannot answer: the check ends, and 公告 stays as the layout makes it.
    s.server_info_sources = {"http://127.0.0.1:1/serverinfo", "", ""};
    s.maker_site = "qinglan.test";
    s.update_disk_link1 = "http://disk1.test/folder";
    s.update_disk_link2 = "https://disk2.test/f/abc";
    return s;
  }

  QWidget* Widget(const char* name) { return window_.findChild<QWidget*>(Unicode(name)); }
  QWidget* Widget(Ctl control) { return window_.findChild<QWidget*>(Unicode(control)); }

  void ShowAsAtStart() {
    OnMainWindowCreated(window_, session_, services_);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }

  Settings settings_;
  const WebClient web_;
  RealPauses pauses_;
  const Services services_{settings_, web_, pauses_};
  Session session_;
  MainWindow window_;
  Recorded seen_;
};

TEST_F(MainWindowTest, EveryControlHasItsNameKindPlaceSizeCaptionAndInitialState) {
  ShowAsAtStart();
  for (const Expected& e : kLayout) {
    SCOPED_TRACE(Unicode(e.name).toStdString());
    const QList<QWidget*> found = window_.findChildren<QWidget*>(Unicode(e.name));
    ASSERT_EQ(found.size(), 1);
    QWidget* w = found.front();
    EXPECT_TRUE(HasKind(w, e.kind));
    QWidget* container = e.container == nullptr ? &window_ : Widget(e.container);
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->isAncestorOf(w));
    EXPECT_EQ(w->mapTo(container, QPoint(0, 0)), QPoint(e.x, e.y));
    EXPECT_EQ(w->size(), QSize(e.w, e.h));
    if (e.kind != kTabControl && e.kind != kStatus) {
      EXPECT_EQ(window_.ReadText(ControlNamed(e.name)), e.caption);
    }
    EXPECT_EQ(w->isEnabled(), (e.state & kDisabled) == 0);
    EXPECT_EQ(window_.IsShown(ControlNamed(e.name)), (e.state & kHidden) == 0);
    if (e.kind == kCheck) {
      EXPECT_EQ(window_.IsTicked(ControlNamed(e.name)), (e.state & kTicked) != 0);
    }
    // Inside the client area, above the status line unless it is the status line.
    const QRect in_window(w->mapTo(&window_, QPoint(0, 0)), w->size());
    EXPECT_TRUE(window_.rect().contains(in_window));
    if (e.kind != kStatus) {
      EXPECT_LE(in_window.bottom(), 167);
    }
  }
}

TEST_F(MainWindowTest, OnlyTheCurrentPagesControlsAreVisible) {
  ShowAsAtStart();
  for (int page = 0; page < 4; ++page) {
    window_.SelectPage(Ctl::高级选择夹1, page);
    EXPECT_EQ(window_.CurrentPage(), page);
    for (const Expected& e : kLayout) {
      if (e.page < 0 || (e.state & kHidden) != 0) continue;
      EXPECT_EQ(Widget(e.name)->isVisible(), e.page == page)
          << Unicode(e.name).toStdString() << " page " << page;
      // Nothing on a page lies under the row of page tabs.
      if (e.page == page) {
        const QRect on_tabs(Widget(e.name)->mapTo(Widget(kTabs), QPoint(0, 0)), Widget(e.name)->size());
        const auto* tab_row = Widget(kTabs)->findChild<QTabBar*>();
        EXPECT_FALSE(on_tabs.intersects(tab_row->geometry())) << Unicode(e.name).toStdString();
      }
    }
  }
  window_.SelectPage(Ctl::高级选择夹1, 7);  // no such page
  EXPECT_EQ(window_.CurrentPage(), 3);
}

TEST_F(MainWindowTest, WindowIsFixedSizeWithMinimiseOnlyAndTitleFromTheMakerSite) {
  EXPECT_EQ(window_.size(), QSize(817, 188));
  EXPECT_EQ(window_.minimumSize(), window_.maximumSize());
  EXPECT_TRUE(window_.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(window_.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(window_.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_EQ(window_.windowTitle(),
            QString::fromStdU16String(
                u"4399小游戏青岚刷积分助手V0.3 最新版   【青岚—墨川】制作 ☆永久免费 官网【qinglan.test】"));
}

// The program's own icon, drawn from its SVG (the SVG icon engine plugin must be there).
TEST_F(MainWindowTest, WindowCarriesTheProgramsIcon) {
  ASSERT_FALSE(window_.windowIcon().isNull());
  const QImage icon = window_.windowIcon().pixmap(32, 32).toImage();
  ASSERT_FALSE(icon.isNull());
  // Blue-green: the middle of the lower half is the near range.
  const QColor near = icon.pixelColor(16, 26);
  EXPECT_GT(near.green(), near.red() + 40);
  EXPECT_GT(near.blue(), near.red() + 40);
}

TEST_F(MainWindowTest, FirstShownState) {
  ShowAsAtStart();
  EXPECT_EQ(window_.CurrentPage(), 0);
  for (const Ctl info : {Ctl::信息_账号, Ctl::信息_名称, Ctl::信息_积分})
    EXPECT_EQ(window_.ReadText(info), "未知");
  EXPECT_EQ(window_.StatusPart(0), "辅助状态：欢迎使用青岚助手,你的使用就是我们的动力。");
  EXPECT_EQ(window_.StatusPart(1), "");
  EXPECT_TRUE(Widget(Ctl::登陆)->isEnabled());
  EXPECT_FALSE(Widget(Ctl::退出)->isEnabled());
  EXPECT_FALSE(Widget(Ctl::验证码)->isEnabled());
  EXPECT_EQ(window_.ReadText(Ctl::验证码), "免验证码");
  EXPECT_FALSE(window_.IsShown(Ctl::图片框1));
  EXPECT_FALSE(Widget(Ctl::图片框1)->isVisible());

  std::set<std::string> ticked;
  for (const QCheckBox* box : window_.findChildren<QCheckBox*>()) {
    if (box->isChecked()) ticked.insert(Utf16ToAnsi(box->objectName().toStdU16String()));
  }
  const std::set<std::string> expected = {"任务a9", "任务b1", "任务b2", "任务b3", "任务c1",
                                          "任务c2", "任务c3", "任务c4", "任务c5", "任务c6"};
  EXPECT_EQ(ticked, expected);

  // The change log: red on black.
  const auto* log = dynamic_cast<QPlainTextEdit*>(Widget(Ctl::编辑框1));
  EXPECT_EQ(log->palette().color(QPalette::Text), QColor(255, 0, 0));
  EXPECT_EQ(log->palette().color(QPalette::Base), QColor(0, 0, 0));
  EXPECT_EQ(dynamic_cast<QPlainTextEdit*>(Widget(Ctl::公告))->frameShape(), QFrame::NoFrame);
  EXPECT_TRUE(session_.cookies.empty());
}

TEST_F(MainWindowTest, StatusLineHasTwoPartsAndIgnoresOtherIndexes) {
  const QWidget* status = Widget(Ctl::状态条1);
  const QList<QLabel*> parts = status->findChildren<QLabel*>();
  ASSERT_EQ(parts.size(), 2);
  EXPECT_EQ(parts[0]->geometry(), QRect(0, 0, 450, 20));
  EXPECT_EQ(parts[1]->geometry(), QRect(450, 0, 320, 20));
  for (const QLabel* part : parts) {
    EXPECT_EQ(part->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(part->textFormat(), Qt::PlainText);
  }

  SetStatus(window_, "");
  EXPECT_EQ(window_.StatusPart(0), "辅助状态：");
  SetStatus(window_, "登陆成功！");
  EXPECT_EQ(window_.StatusPart(0), "辅助状态：登陆成功！");
  EXPECT_EQ(parts[0]->text(), QString::fromStdU16String(u"辅助状态：登陆成功！"));

  window_.SetStatusPart(1, "<b>签到成功</b>");
  EXPECT_EQ(window_.StatusPart(1), "<b>签到成功</b>");
  window_.SetStatusPart(1, "");
  EXPECT_EQ(window_.StatusPart(1), "");

  for (int part : {-1, 2, 3}) window_.SetStatusPart(part, "x");
  EXPECT_EQ(window_.StatusPart(0), "辅助状态：登陆成功！");
  EXPECT_EQ(window_.StatusPart(1), "");
}

TEST_F(MainWindowTest, WrittenValuesReadBackUnchanged) {
  const struct {
    const char* control;
    Text value;
  } cases[] = {
      {"登陆_密码", "pa ss=word;中文"}, {"验证码", "AB12"},           {"验证码", ""},
      {"公告", "今日维护\r\n明日恢复"}, {"信息_名称", "<b>墨川</b>"}, {"登陆_账号", "alice中"},
  };
  for (const auto& c : cases) {
    window_.SetText(ControlNamed(c.control), c.value);
    EXPECT_EQ(window_.ReadText(ControlNamed(c.control)), c.value) << c.control;
  }
  // The password box shows only stars.
  window_.SetText(Ctl::登陆_密码, "abc");
  EXPECT_EQ(dynamic_cast<QLineEdit*>(Widget(Ctl::登陆_密码))->displayText(), QStringLiteral("***"));
  // The announcement shows on two lines; the label shows markup as text.
  EXPECT_EQ(dynamic_cast<QPlainTextEdit*>(Widget(Ctl::公告))->document()->blockCount(), 2);
  EXPECT_EQ(dynamic_cast<QLabel*>(Widget(Ctl::信息_名称))->text(), QString::fromStdU16String(u"<b>墨川</b>"));

  window_.SetTicked(Ctl::记住密码, true);
  EXPECT_TRUE(window_.IsTicked(Ctl::记住密码));
  window_.SetTicked(Ctl::记住密码, false);
  EXPECT_FALSE(window_.IsTicked(Ctl::记住密码));

  for (const Ctl control :
       {Ctl::登陆, Ctl::退出, Ctl::登陆_账号, Ctl::登陆_密码, Ctl::验证码, Ctl::任务完成}) {
    window_.SetEnabled(control, false);
    EXPECT_FALSE(Widget(control)->isEnabled()) << Unicode(control).toStdString();
    window_.SetEnabled(control, true);
    EXPECT_TRUE(Widget(control)->isEnabled()) << Unicode(control).toStdString();
  }

  // Shown and hidden is the control's own state, before the window is ever on screen.
  ASSERT_FALSE(window_.isVisible());
  window_.SetShown(Ctl::图片框1, true);
  EXPECT_TRUE(window_.IsShown(Ctl::图片框1));
  window_.SetShown(Ctl::图片框1, false);
  EXPECT_FALSE(window_.IsShown(Ctl::图片框1));

  // Controls are named by identifier: a name as text, which could name no control, does not compile.
  static_assert(!std::is_convertible_v<const char*, Ctl>);
}

TEST_F(MainWindowTest, TaskBoxesOnAnotherPageKeepTheirState) {
  ShowAsAtStart();
  ASSERT_EQ(window_.CurrentPage(), 0);
  ASSERT_FALSE(Widget(Ctl::任务b4)->isVisible());
  window_.SetTicked(Ctl::任务b4, true);
  EXPECT_TRUE(window_.IsTicked(Ctl::任务b4));
  EXPECT_TRUE(window_.IsTicked(Ctl::任务c6));
  window_.SelectPage(Ctl::高级选择夹1, 1);
  EXPECT_TRUE(dynamic_cast<QCheckBox*>(Widget(Ctl::任务b4))->isChecked());
}

QByteArray PngOf(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

TEST_F(MainWindowTest, PictureIsFittedIntoTheBoxAndUnreadableBytesLeaveNone) {
  auto* picture = dynamic_cast<QLabel*>(Widget(Ctl::图片框1));
  window_.SetShown(Ctl::图片框1, true);
  for (const QSize size : {QSize(130, 53), QSize(20, 10), QSize(64, 36)}) {
    const QByteArray png = PngOf(size);
    window_.SetPicture(Ctl::图片框1, Bytes(png.constData(), static_cast<std::size_t>(png.size())));
    const QPixmap shown = picture->pixmap();
    ASSERT_FALSE(shown.isNull());
    EXPECT_LE(shown.width(), 64);
    EXPECT_LE(shown.height(), 36);
    EXPECT_TRUE(shown.width() == 64 || shown.height() == 36);  // as large as the box allows
  }
  for (const Bytes& bad : {Bytes(), Bytes(std::string("not an image\0\x01", 14))}) {
    window_.SetPicture(Ctl::图片框1, bad);
    EXPECT_TRUE(picture->pixmap().isNull());
    EXPECT_TRUE(window_.IsShown(Ctl::图片框1));
  }
}

TEST_F(MainWindowTest, SelectingAnAccountByProgramRaisesNoUserEvent) {
  ShowAsAtStart();
  auto* accounts = dynamic_cast<QComboBox*>(Widget(Ctl::登陆_账号));
  window_.SetText(Ctl::登陆_账号, "typed");
  window_.AddItem(Ctl::登陆_账号, "alice");
  window_.AddItem(Ctl::登陆_账号, "");
  window_.AddItem(Ctl::登陆_账号, "张三");
  EXPECT_EQ(accounts->count(), 3);
  EXPECT_EQ(window_.ReadText(Ctl::登陆_账号), "typed");  // adding does not select

  window_.SelectItem(Ctl::登陆_账号, 0);
  EXPECT_EQ(window_.ReadText(Ctl::登陆_账号), "alice");
  window_.SelectItem(Ctl::登陆_账号, 2);
  EXPECT_EQ(window_.ReadText(Ctl::登陆_账号), "张三");
  window_.SelectItem(Ctl::登陆_账号, 9);  // no such item
  EXPECT_EQ(window_.ReadText(Ctl::登陆_账号), "张三");
  EXPECT_TRUE(seen_.events.empty());

  // The user's pick does.
  accounts->setFocus();
  QTest::keyClick(accounts, Qt::Key_Up);
  EXPECT_EQ(seen_.events, std::vector<std::string>{"account"});
  EXPECT_EQ(window_.ReadText(Ctl::登陆_账号), "");
  // Enter on typed text adds nothing to the list.
  accounts->lineEdit()->setText(QStringLiteral("bob"));
  QTest::keyClick(accounts->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(accounts->count(), 3);
}

// What the user types stays as typed: no completion from the list, no item taken for a typed name
// on Enter or when the box loses focus; only a pick from the list runs the handler.
TEST_F(MainWindowTest, AccountBoxKeepsTypedTextAndOnlyAPickFromTheListRunsTheHandler) {
  ShowAsAtStart();
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  auto* accounts = dynamic_cast<QComboBox*>(Widget(Ctl::登陆_账号));
  for (const char* saved : {"bobby", "alice", "carol"}) window_.AddItem(Ctl::登陆_账号, saved);

  const struct {
    const char* typed;
    std::vector<Qt::Key> then;
  } cases[] = {
      {"bob", {}},                  // a prefix of "bobby"
      {"bob", {Qt::Key_Return}},    // and Enter
      {"ALICE", {Qt::Key_Return}},  // "alice" but for the case
      {"ALICE", {Qt::Key_Enter}},   // the keypad's Enter
      {"alice", {Qt::Key_Return}},  // an item exactly
      {"carol", {Qt::Key_Tab}},     // an item, then focus moves on
      {"Carol", {Qt::Key_End, Qt::Key_Tab}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " +" + std::to_string(c.then.size()) + " keys");
    seen_ = {};
    window_.SelectItem(Ctl::登陆_账号, 0);  // "bobby" current: typed text differs from the current item
    accounts->setFocus();
    accounts->lineEdit()->selectAll();
    QTest::keyClick(accounts, Qt::Key_Backspace);
    QTest::keyClicks(accounts, QString::fromLatin1(c.typed));
    for (Qt::Key key : c.then) QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(window_.ReadText(Ctl::登陆_账号), c.typed);
    EXPECT_TRUE(seen_.events.empty());
    EXPECT_EQ(accounts->count(), 3);
  }

  // A pick from the open list: the handler runs once, with the item's text in the box.
  seen_ = {};
  accounts->setFocus();
  accounts->showPopup();
  QAbstractItemView* list = accounts->view();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
  const QRect item = list->visualRect(list->model()->index(1, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
  EXPECT_EQ(seen_.events, std::vector<std::string>{"account"});
  EXPECT_EQ(window_.ReadText(Ctl::登陆_账号), "alice");
  // Enter on a picked item's text picks nothing more.
  QTest::keyClick(accounts, Qt::Key_Return);
  EXPECT_EQ(seen_.events, std::vector<std::string>{"account"});
}

// Enter (the main key and the keypad's) in the password or captcha box is a click on 登陆 while it
// is enabled; Esc anywhere closes nothing and clears nothing.
TEST_F(MainWindowTest, EnterInPasswordOrCaptchaLogsInAndEscDoesNothing) {
  ShowAsAtStart();
  window_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  window_.SetEnabled(Ctl::验证码, true);
  window_.SetText(Ctl::登陆_账号, "alice");
  window_.SetText(Ctl::登陆_密码, "secret");
  window_.SetText(Ctl::验证码, "1234");
  const struct {
    Ctl box;
    Qt::Key key;
    bool login_enabled;
    std::vector<std::string> events;
  } cases[] = {
      {Ctl::登陆_密码, Qt::Key_Return, true, {"login"}}, {Ctl::登陆_密码, Qt::Key_Enter, true, {"login"}},
      {Ctl::验证码, Qt::Key_Return, true, {"login"}},    {Ctl::验证码, Qt::Key_Enter, true, {"login"}},
      {Ctl::登陆_密码, Qt::Key_Return, false, {}},       {Ctl::验证码, Qt::Key_Enter, false, {}},
      {Ctl::登陆_账号, Qt::Key_Return, true, {}},        {Ctl::登陆_密码, Qt::Key_Escape, true, {}},
      {Ctl::验证码, Qt::Key_Escape, true, {}},           {Ctl::登陆_账号, Qt::Key_Escape, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Unicode(c.box).toStdString() + " key " + std::to_string(c.key) +
                 (c.login_enabled ? "" : ", 登陆 disabled"));
    seen_ = {};
    window_.SetEnabled(Ctl::登陆, c.login_enabled);
    Widget(c.box)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), c.key);
    EXPECT_EQ(seen_.events, c.events);
    EXPECT_TRUE(window_.isVisible());
    EXPECT_EQ(window_.ReadText(Ctl::登陆_账号), "alice");
    EXPECT_EQ(window_.ReadText(Ctl::登陆_密码), "secret");
    EXPECT_EQ(window_.ReadText(Ctl::验证码), "1234");
  }
  seen_ = {};
  QTest::keyClick(&window_, Qt::Key_Escape);
  EXPECT_TRUE(window_.isVisible());
  EXPECT_TRUE(seen_.events.empty());
}

TEST_F(MainWindowTest, ClicksRunTheirHandlersAndLinksOpenTheirTargets) {
  ShowAsAtStart();
  const struct {
    const char* control;
    int page;
    const char* event;  // nullptr: opens a link, runs nothing
    const char* opened;
  } cases[] = {
      {"登陆", 0, "login", nullptr},
      {"签到", 2, "sign in", nullptr},
      {"任务完成", 1, "run tasks", nullptr},
      {"超级链接框3", 0, "refresh points", nullptr},
      {"超级链接框4", 1, "task notes", nullptr},
      {"超级链接框1", 3, nullptr, "http://disk1.test/folder"},
      {"超级链接框2", 3, nullptr, "https://disk2.test/f/abc"},
      {"超级链接框5", 3, nullptr, "http://qinglan.test"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control);
    seen_ = {};
    window_.SelectPage(Ctl::高级选择夹1, c.page);
    const Text status0 = window_.StatusPart(0);
    QTest::mouseClick(Widget(c.control), Qt::LeftButton);
    EXPECT_EQ(seen_.events, c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{});
    EXPECT_EQ(seen_.links,
              c.opened ? std::vector<QString>{QString::fromLatin1(c.opened)} : std::vector<QString>{});
    EXPECT_EQ(window_.StatusPart(0), status0);
    EXPECT_EQ(window_.CurrentPage(), c.page);
  }

  seen_ = {};
  window_.SelectPage(Ctl::高级选择夹1, 0);
  QTest::mouseClick(Widget(Ctl::退出), Qt::LeftButton);  // disabled
  QTest::mouseClick(Widget(Ctl::超级链接框3), Qt::RightButton);
  EXPECT_TRUE(seen_.events.empty());
  window_.SetShown(Ctl::图片框1, true);
  QTest::mousePress(Widget(Ctl::图片框1), Qt::LeftButton);
  EXPECT_EQ(seen_.events, std::vector<std::string>{"picture"});
  window_.SetEnabled(Ctl::退出, true);
  QTest::mouseClick(Widget(Ctl::退出), Qt::LeftButton);
  EXPECT_EQ(seen_.events, (std::vector<std::string>{"picture", "logout"}));
}

// Only web addresses open: whatever else a settings file names stays closed.
TEST(MainWindowLinks, OnlyHttpAndHttpsAddressesOpen) {
  TestApplication();
  const struct {
    const char* setting;
    const char* opened;  // nullptr: nothing opens
  } cases[] = {
      {"HTTP://Disk.test/a", "http://disk.test/a"},
      {"https://disk.test/b?c=d", "https://disk.test/b?c=d"},
      {"disk.test/plain", "http://disk.test/plain"},
      {"file:///etc/passwd", nullptr},
      {"/home/user/run.sh", nullptr},
      {"javascript:alert(1)", nullptr},
      {"ftp://disk.test/x", nullptr},
      {"mailto:a@b.test", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    Settings settings = DefaultSettings();
    settings.update_disk_link1 = c.setting;
    MainWindow window(settings);
    std::vector<QString> opened;
    window.SetLinkOpener([&](const QUrl& url) { opened.push_back(url.toString()); });
    window.SelectPage(Ctl::高级选择夹1, 3);
    window.show();
    QTest::mouseClick(window.findChild<QWidget*>(Unicode("超级链接框1")), Qt::LeftButton);
    EXPECT_EQ(opened,
              c.opened ? std::vector<QString>{QString::fromLatin1(c.opened)} : std::vector<QString>{});
  }
}

// Closing the window ends the program even inside a handler's pause; closing it idle is the
// ordinary end through the message loop.
TEST_F(MainWindowTest, ClosingWhileAHandlerRunsIsReportedClosingIdleIsNot) {
  ShowAsAtStart();
  WindowHandlers handlers;
  std::vector<std::string> events;
  handlers.run_tasks_clicked = [&] { window_.close(); };
  handlers.closed_during_handler = [&] { events.emplace_back("closed during handler"); };
  window_.SetHandlers(handlers);
  window_.SelectPage(Ctl::高级选择夹1, 1);
  QTest::mouseClick(Widget(Ctl::任务完成), Qt::LeftButton);
  EXPECT_EQ(events, std::vector<std::string>{"closed during handler"});

  window_.show();
  window_.close();
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(MainWindowTest, MessageBoxTitleDefaultsToInfo) {
  window_.ShowMessage("获取服务器信息失败,请检查网络或重新打开");
  window_.ShowMessage("说明文字", "任务说明");
  const std::vector<std::pair<Text, Text>> expected = {{"获取服务器信息失败,请检查网络或重新打开", "信息："},
                                                       {"说明文字", "任务说明"}};
  EXPECT_EQ(seen_.messages, expected);
}

// Without the seam: a real box with no owner, modal for the whole program, OK only.
TEST(MainWindowMessageBox, RealBoxIsOwnerlessApplicationModalWithOkOnly) {
  TestApplication();
  MainWindow window(DefaultSettings());
  bool answered = false;
  QTimer::singleShot(0, [&] {
    auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->windowTitle(), QString::fromStdU16String(u"信息："));
    EXPECT_EQ(box->text(), QString::fromStdU16String(u"发现不同版本,请检查更新。\n<b>x</b>"));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    answered = true;
    box->button(QMessageBox::Ok)->click();
  });
  window.ShowMessage("发现不同版本,请检查更新。\r\n<b>x</b>");
  EXPECT_TRUE(answered);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace qinglan
