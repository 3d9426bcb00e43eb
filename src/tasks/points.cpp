#include "tasks/points.h"

namespace qinglan {

Text ParsePoints(std::string_view page) {
  const Pos row = FindText(page, " <tr class=\"odd\"> ");
  return TextBetween(page, " <td>", "</td>", row + 62);
}

}  // namespace qinglan
