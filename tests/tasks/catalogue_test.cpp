#include "tasks/catalogue.h"

#include <gtest/gtest.h>

namespace qinglan {
namespace {

struct PauseTotals {
  int all = 0;
  int ticked_at_start = 0;
};

PauseTotals Pauses(const TaskCatalogue& catalogue) {
  PauseTotals totals;
  for (const TaskEntry& entry : catalogue.entries) {
    int sum = 0;
    for (const TaskStep& step : entry.steps) sum += step.pause_seconds;
    totals.all += sum;
    if (entry.ticked_at_start) totals.ticked_at_start += sum;
  }
  return totals;
}

TEST(Catalogues, PauseTotalsMatchTheRunnersPace) {
  const PauseTotals a = Pauses(NewMemberCatalogue());
  const PauseTotals b = Pauses(DailyCatalogue());
  const PauseTotals c = Pauses(SpecialCatalogue());
  EXPECT_EQ(a.all, 54);
  EXPECT_EQ(b.all, 96);
  EXPECT_EQ(c.all, 68);
  EXPECT_EQ(a.all + b.all + c.all, 218);
  EXPECT_EQ(a.ticked_at_start + b.ticked_at_start + c.ticked_at_start, 107);
}

TEST(Catalogues, BoxesAndCategoriesInOrder) {
  struct Expect {
    const TaskCatalogue& catalogue;
    int category;
    std::vector<TaskBox> boxes;
    std::string_view closing;
  };
  const Expect expected[] = {
      {NewMemberCatalogue(),
       1,
       {TaskBox::a1, TaskBox::a2, TaskBox::a3, TaskBox::a4, TaskBox::a5, TaskBox::a6, TaskBox::a7,
        TaskBox::a8, TaskBox::a9, TaskBox::a10},
       "领取新人任务奖励完成！"},
      {DailyCatalogue(),
       0,
       {TaskBox::b1, TaskBox::b2, TaskBox::b3, TaskBox::b4, TaskBox::b5, TaskBox::b6, TaskBox::b7},
       "日常任务完成！"},
      {SpecialCatalogue(),
       2,
       {TaskBox::c1, TaskBox::c2, TaskBox::c3, TaskBox::c4, TaskBox::c5, TaskBox::c6},
       "特殊任务完成"},
  };
  for (const Expect& e : expected) {
    EXPECT_EQ(e.catalogue.category, e.category);
    EXPECT_EQ(e.catalogue.closing_message, e.closing);
    ASSERT_EQ(e.catalogue.entries.size(), e.boxes.size());
    for (std::size_t i = 0; i < e.boxes.size(); ++i) EXPECT_EQ(e.catalogue.entries[i].box, e.boxes[i]);
  }
}

TEST(Catalogues, TaskCentreRequestsCarryTheirCatalogueCategory) {
  for (const TaskCatalogue* catalogue : {&NewMemberCatalogue(), &DailyCatalogue(), &SpecialCatalogue()}) {
    const Text category = "-category-" + std::to_string(catalogue->category);
    for (const TaskEntry& entry : catalogue->entries) {
      for (const TaskStep& step : entry.steps) {
        const bool centre = FindText(step.path, "/plugins/task/get-id-") == 1 ||
                            FindText(step.path, "/plugins/task/complete-id-") == 1;
        if (centre) {
          EXPECT_NE(FindText(step.path, category), -1) << step.path;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qinglan
