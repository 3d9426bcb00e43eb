// The main window's fixed layout: one row per control, in creation order (a container before what
// it holds). Places are relative to the parent: the window's client area, a group box, or the tab
// control itself for controls on one of its pages.
#pragma once

#include <span>
#include <string_view>

namespace qinglan {

enum class ControlKind {
  kGroupBox,
  kTabControl,
  kStatusLine,
  kLabel,
  kMultiLineLabel,
  kComboBox,  // editable drop-down
  kLineEdit,
  kPasswordEdit,
  kMultiLineEdit,
  kCheckBox,
  kButton,
  kTallButton,  // narrow; the caption wraps
  kPictureBox,
  kLink,
};

enum ControlFlag : unsigned {
  kDisabled = 1U << 0U,
  kHidden = 1U << 1U,
  kTicked = 1U << 2U,
  kNoFrame = 1U << 3U,
  kRedOnBlack = 1U << 4U,
};

struct ControlRow {
  std::u16string_view name;
  ControlKind kind;
  std::u16string_view parent;  // empty: the window
  int page;                    // page index when parent is the tab control, else -1
  std::u16string_view caption;
  int x;
  int y;
  int width;
  int height;
  unsigned flags;
};

inline constexpr int kClientWidth = 817;
inline constexpr int kClientHeight = 188;

inline constexpr std::u16string_view kTabControlName = u"高级选择夹1";
inline constexpr std::u16string_view kStatusLineName = u"状态条1";

[[nodiscard]] std::span<const ControlRow> ControlTable();
[[nodiscard]] std::span<const std::u16string_view> TabPageCaptions();

// The title is this prefix, the maker's site and "】".
inline constexpr std::u16string_view kTitlePrefix =
    u"4399小游戏青岚刷积分助手V0.3 最新版   【青岚—墨川】制作 ☆永久免费 官网【";
inline constexpr std::u16string_view kWelcomeStatus = u"辅助状态：欢迎使用青岚助手,你的使用就是我们的动力。";

}  // namespace qinglan
