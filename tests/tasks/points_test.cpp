#include "tasks/points.h"

#include <gtest/gtest.h>

namespace qinglan {
namespace {

constexpr std::string_view kRow = " <tr class=\"odd\"> ";

// Builds a page whose row marker starts at position `row_at` (1-based) and puts `cell_gap` bytes
// between the marker's start and the cell.
Text PageWithCell(std::size_t row_at, std::size_t cell_at, std::string_view cell) {
  Text page(row_at - 1, 'x');
  page += kRow;
  page.resize(cell_at - 1, 'y');
  page += " <td>";
  page += cell;
  page += "</td>";
  return page;
}

TEST(ParsePoints, TakesTheFirstCellAtOrAfterSixtyTwoBytesPastTheRowMarker) {
  EXPECT_EQ(ParsePoints(PageWithCell(10, 10 + 62, "1234")), "1234");
  EXPECT_EQ(ParsePoints(PageWithCell(1, 1 + 62, "  7 ")), "  7 ");  // neither trimmed nor converted

  // A cell beginning one byte before p + 62 is skipped in favour of the next one.
  Text page = PageWithCell(10, 10 + 61, "11");
  page += " <td>22</td>";
  EXPECT_EQ(ParsePoints(page), "22");
}

TEST(ParsePoints, WithoutTheRowMarkerSearchesFromPositionSixtyOne) {
  Text page(60, 'z');
  page += " <td>5</td>";
  EXPECT_EQ(ParsePoints(page), "5");
  Text early = " <td>9</td>";
  early.resize(59, 'z');
  EXPECT_EQ(ParsePoints(early), "");
}

TEST(ParsePoints, MissingCellOrCellEndGivesNothing) {
  Text page(5, 'x');
  page += kRow;
  page += Text(80, 'y');
  EXPECT_EQ(ParsePoints(page), "");
  EXPECT_EQ(ParsePoints(page + " <td>12"), "");
  EXPECT_EQ(ParsePoints(""), "");
}

}  // namespace
}  // namespace qinglan
