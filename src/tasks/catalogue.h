// The task centre's three fixed catalogues, as data a single runner walks.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace qinglan {

// The task boxes of the task page, in the order a run walks them.
enum class TaskBox : std::uint8_t {
  a1,
  a2,
  a3,
  a4,
  a5,
  a6,
  a7,
  a8,
  a9,
  a10,
  b1,
  b2,
  b3,
  b4,
  b5,
  b6,
  b7,
  c1,
  c2,
  c3,
  c4,
  c5,
  c6
};
inline constexpr int kTaskBoxCount = 23;

// A box's short name: "a1" … "c6".
std::string_view TaskBoxName(TaskBox box);

enum class StepMethod { Get, Post };
enum class StepHost { Community, Mall, Portal };
// Shown: the reply goes to the status line. Dropped: read and thrown away. Parsed: the item id is
// taken out of it.
enum class StepReply { Shown, Dropped, Parsed };
// Which of the visited member ids the path ends with, if any.
enum class StepMember { None, First, Second };

struct TaskStep {
  StepMethod method = StepMethod::Get;
  StepHost host = StepHost::Community;
  Text path;  // path with query after the host; empty for the host's root given as the host alone
  StepMember member = StepMember::None;
  // POST body: body, then (when with_item_id) the current item id and body_after_id.
  Text body;
  bool with_item_id = false;
  Text body_after_id;
  StepReply reply = StepReply::Shown;
  int pause_seconds = 0;  // 0: the next step follows at once
};

struct TaskEntry {
  TaskBox box;               // the check box
  std::string_view caption;  // the check box's caption
  bool ticked_at_start = false;
  std::vector<TaskStep> steps;
  std::string_view final_message;
};

struct TaskCatalogue {
  int category = 0;  // the task centre's category: 1 new-member, 0 daily, 2 special
  std::vector<TaskEntry> entries;
  std::string_view closing_message;
};

const TaskCatalogue& NewMemberCatalogue();
const TaskCatalogue& DailyCatalogue();
const TaskCatalogue& SpecialCatalogue();

}  // namespace qinglan
