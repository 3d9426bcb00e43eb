#include "app/layout.h"

#include <algorithm>
#include <array>

#include "app/control_ids.h"

namespace qinglan {

namespace {

using enum ControlKind;

constexpr std::u16string_view kAccountBox = u"分组框1";
constexpr std::u16string_view kNewMemberBox = u"分组框2";
constexpr std::u16string_view kDailyBox = u"分组框3";
constexpr std::u16string_view kSpecialBox = u"分组框4";
constexpr std::u16string_view kNoticeBox = u"分组框5";
constexpr std::u16string_view kLinksBox = u"分组框6";
constexpr std::u16string_view kChangesBox = u"分组框7";
constexpr std::u16string_view kTabs = kTabControlName;

constexpr std::array<std::u16string_view, 4> kPages = {u"4399个人信息", u"4399积分功能", u"4399账号功能",
                                                       u"更新功能"};

constexpr std::array kRows = std::to_array<ControlRow>({
    {u"分组框1", kGroupBox, {}, -1, u"账号设置", 0, 0, 200, 168, 0},
    {kTabs, kTabControl, {}, -1, {}, 200, 5, 616, 160, 0},
    {kStatusLineName, kStatusLine, {}, -1, {}, 0, kClientHeight - 20, kClientWidth, 20, 0},

    {u"标签1", kLabel, kAccountBox, -1, u"账号：", 2, 10, 32, 32, 0},
    {u"登陆_账号", kComboBox, kAccountBox, -1, {}, 34, 18, 136, 20, 0},
    {u"标签2", kLabel, kAccountBox, -1, u"密码：", 2, 50, 32, 24, 0},
    {u"登陆_密码", kPasswordEdit, kAccountBox, -1, {}, 34, 50, 91, 20, 0},
    {u"记住密码", kCheckBox, kAccountBox, -1, u"记住密码", 125, 52, 72, 16, 0},
    {u"标签7", kLabel, kAccountBox, -1, u"验证码：", 4, 85, 48, 16, 0},
    {u"验证码", kLineEdit, kAccountBox, -1, u"免验证码", 48, 80, 56, 24, kDisabled},
    {u"图片框1", kPictureBox, kAccountBox, -1, {}, 117, 76, 64, 36, kHidden},
    {u"登陆", kButton, kAccountBox, -1, u"登陆", 32, 117, 64, 40, 0},
    {u"退出", kButton, kAccountBox, -1, u"退出", 112, 117, 64, 40, kDisabled},

    {u"标签4", kMultiLineLabel, kTabs, 0, u"个人账号：\r\n\r\n个人名称：\r\n\r\n个人积分：", 8, 34, 104, 64,
     0},
    {u"信息_账号", kLabel, kTabs, 0, u"未知", 72, 31, 136, 16, 0},
    {u"信息_名称", kLabel, kTabs, 0, u"未知", 69, 54, 147, 18, 0},
    {u"信息_积分", kLabel, kTabs, 0, u"未知", 69, 80, 139, 16, 0},
    {u"超级链接框3", kLink, kTabs, 0, u"刷新积分", 8, 106, 72, 24, 0},
    {kNoticeBox, kGroupBox, kTabs, 0, u"辅助公告", 280, 26, 336, 128, 0},
    {u"公告", kMultiLineEdit, kNoticeBox, -1, {}, 5, 16, 323, 104, kNoFrame},

    {kNewMemberBox, kGroupBox, kTabs, 1, u"新人任务奖励领取[部分要手动完成]", 5, 28, 211, 128, 0},
    {kDailyBox, kGroupBox, kTabs, 1, u"日常任务", 217, 28, 159, 128, 0},
    {kSpecialBox, kGroupBox, kTabs, 1, u"特殊任务", 377, 28, 207, 128, 0},
    {u"任务完成", kTallButton, kTabs, 1, u"一键完成", 587, 42, 24, 88, 0},
    {u"超级链接框4", kLink, kTabs, 1, u"说明", 584, 138, 32, 16, 0},
    {u"任务a1", kCheckBox, kNewMemberBox, -1, u"绑定手机号", 12, 16, 80, 20, 0},
    {u"任务a2", kCheckBox, kNewMemberBox, -1, u"完善资料", 113, 16, 75, 20, 0},
    {u"任务a3", kCheckBox, kNewMemberBox, -1, u"设置密保", 13, 38, 78, 20, 0},
    {u"任务a4", kCheckBox, kNewMemberBox, -1, u"新手见面礼", 113, 38, 88, 20, 0},
    {u"任务a5", kCheckBox, kNewMemberBox, -1, u"绑定邮箱", 13, 58, 78, 20, 0},
    {u"任务a6", kCheckBox, kNewMemberBox, -1, u"绑定QQ", 113, 58, 88, 20, 0},
    {u"任务a7", kCheckBox, kNewMemberBox, -1, u"上传头像", 13, 80, 78, 20, 0},
    {u"任务a8", kCheckBox, kNewMemberBox, -1, u"群组发帖", 113, 80, 88, 20, 0},
    {u"任务a9", kCheckBox, kNewMemberBox, -1, u"浏览兴趣话题", 13, 103, 99, 20, kTicked},
    {u"任务a10", kCheckBox, kNewMemberBox, -1, u"新手大礼包", 113, 103, 88, 20, 0},
    {u"任务b1", kCheckBox, kDailyBox, -1, u"查看话题", 12, 16, 72, 24, kTicked},
    {u"任务b2", kCheckBox, kDailyBox, -1, u"浏览小说", 86, 16, 71, 24, kTicked},
    {u"任务b3", kCheckBox, kDailyBox, -1, u"群组签到", 12, 41, 71, 24, kTicked},
    {u"任务b4", kCheckBox, kDailyBox, -1, u"回复动态", 86, 41, 71, 24, 0},
    {u"任务b5", kCheckBox, kDailyBox, -1, u"动态点赞", 12, 66, 71, 24, 0},
    {u"任务b6", kCheckBox, kDailyBox, -1, u"关注用户", 86, 66, 71, 24, 0},
    {u"任务b7", kCheckBox, kDailyBox, -1, u"浏览主页", 12, 88, 71, 24, 0},
    {u"任务c1", kCheckBox, kSpecialBox, -1, u"逛盒币商城", 12, 16, 80, 24, kTicked},
    {u"任务c2", kCheckBox, kSpecialBox, -1, u"浏览热门话题", 109, 16, 95, 24, kTicked},
    {u"任务c3", kCheckBox, kSpecialBox, -1, u"使用聊天表情", 12, 48, 95, 24, kTicked},
    {u"任务c4", kCheckBox, kSpecialBox, -1, u"收藏话题", 109, 48, 95, 24, kTicked},
    {u"任务c5", kCheckBox, kSpecialBox, -1, u"玩4399游戏", 12, 80, 95, 24, kTicked},
    {u"任务c6", kCheckBox, kSpecialBox, -1, u"@召唤术", 109, 80, 95, 24, kTicked},

    {u"签到", kButton, kTabs, 2, u"每日签到\r\n[获得1积分]", 8, 34, 88, 40, 0},
    {u"自动_签到", kCheckBox, kTabs, 2, u"自动签到", 103, 40, 80, 24, 0},

    {kLinksBox, kGroupBox, kTabs, 3, u"更新地址", 16, 34, 184, 120, 0},
    {u"超级链接框1", kLink, kLinksBox, -1, u"城通网盘", 8, 57, 56, 24, 0},
    {u"超级链接框2", kLink, kLinksBox, -1, u"蓝奏网盘", 65, 56, 56, 24, 0},
    {u"超级链接框5", kLink, kLinksBox, -1, u"官网网盘", 123, 56, 56, 24, 0},
    {kChangesBox, kGroupBox, kTabs, 3, u"本次更新", 201, 34, 184, 120, 0},
    {u"编辑框1", kMultiLineEdit, kChangesBox, -1,
     u"VO.3更新\r\n1.更新新人任务\r\n2.更新日常任务\r\n3.更新特殊任务\r\n4.删除无效功能\r\n5."
     u"修复下载地址失效\r\n6.优化检测地址",
     8, 14, 168, 102, kRedOnBlack},
});

// Code names controls by identifier, the window builds them from these rows: both lists must
// agree name for name, in order.
static_assert(std::ranges::equal(kRows, kControlNames, {}, &ControlRow::name));

}  // namespace

std::span<const ControlRow> ControlTable() {
  return kRows;
}

std::span<const std::u16string_view> TabPageCaptions() {
  return kPages;
}

}  // namespace qinglan