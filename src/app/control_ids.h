// The window's controls, named as the window names them, in the order the window creates them. Code
// names a control by its identifier here, so a name that does not exist does not compile; the
// window's layout table holds the same names in the same order, checked when it compiles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tasks/catalogue.h"

namespace qinglan {

// X(name) for every control, in creation order.
#define QINGLAN_CONTROLS(X) \
  X(分组框1)                \
  X(高级选择夹1)            \
  X(状态条1)                \
  X(标签1)                  \
  X(登陆_账号)              \
  X(标签2)                  \
  X(登陆_密码)              \
  X(记住密码)               \
  X(标签7)                  \
  X(验证码)                 \
  X(图片框1)                \
  X(登陆)                   \
  X(退出)                   \
  X(标签4)                  \
  X(信息_账号)              \
  X(信息_名称)              \
  X(信息_积分)              \
  X(超级链接框3)            \
  X(分组框5)                \
  X(公告)                   \
  X(分组框2)                \
  X(分组框3)                \
  X(分组框4)                \
  X(任务完成)               \
  X(超级链接框4)            \
  X(任务a1)                 \
  X(任务a2)                 \
  X(任务a3)                 \
  X(任务a4)                 \
  X(任务a5)                 \
  X(任务a6)                 \
  X(任务a7)                 \
  X(任务a8)                 \
  X(任务a9)                 \
  X(任务a10)                \
  X(任务b1)                 \
  X(任务b2)                 \
  X(任务b3)                 \
  X(任务b4)                 \
  X(任务b5)                 \
  X(任务b6)                 \
  X(任务b7)                 \
  X(任务c1)                 \
  X(任务c2)                 \
  X(任务c3)                 \
  X(任务c4)                 \
  X(任务c5)                 \
  X(任务c6)                 \
  X(签到)                   \
  X(自动_签到)              \
  X(分组框6)                \
  X(超级链接框1)            \
  X(超级链接框2)            \
  X(超级链接框5)            \
  X(分组框7)                \
  X(编辑框1)

enum class Ctl : std::uint8_t {
#define QINGLAN_CONTROL_ID(name) name,
  QINGLAN_CONTROLS(QINGLAN_CONTROL_ID)
#undef QINGLAN_CONTROL_ID
};

#define QINGLAN_CONTROL_NAME_U16(literal) u##literal
#define QINGLAN_CONTROL_NAME(name) QINGLAN_CONTROL_NAME_U16(#name),
inline constexpr std::array kControlNames = {QINGLAN_CONTROLS(QINGLAN_CONTROL_NAME)};
#undef QINGLAN_CONTROL_NAME
#undef QINGLAN_CONTROL_NAME_U16

inline constexpr std::size_t kControlCount = kControlNames.size();

// The control's object name, as the window and the layout table write it.
constexpr std::u16string_view ControlName(Ctl control) {
  return kControlNames[static_cast<std::size_t>(control)];
}

// The check box of a task box: the boxes are created in the order of the task boxes.
constexpr Ctl BoxControl(TaskBox box) {
  return static_cast<Ctl>(static_cast<int>(Ctl::任务a1) + static_cast<int>(box));
}
static_assert(BoxControl(TaskBox::a10) == Ctl::任务a10 && BoxControl(TaskBox::b1) == Ctl::任务b1 &&
              BoxControl(TaskBox::c6) == Ctl::任务c6);

}  // namespace qinglan
