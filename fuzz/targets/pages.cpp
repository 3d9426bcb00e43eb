// The page parsers of the points refresh and the daily tasks, ParsePoints and ExtractItemId,
// against references built from the plain primitives.
#include <string>

#include "fuzz_input.h"
#include "reference.h"
#include "tasks/points.h"
#include "tasks/runner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qinglan;
  using namespace qinglan::fuzz;
  FuzzInput in(data, size);
  const Text page = in.NextText();

  const Text points = ParsePoints(page);
  const Text points_expected = reference::ParsePoints(page);
  FUZZ_CHECK(points == points_expected,
             "page " + Show(page) + "\npoints " + Show(points) + ", expected " + Show(points_expected));

  const Text id = ExtractItemId(page);
  const Text id_expected = reference::ExtractItemId(page);
  FUZZ_CHECK(id == id_expected,
             "page " + Show(page) + "\nid " + Show(id) + ", expected " + Show(id_expected));
  FUZZ_CHECK(FindText(id, "\"") == -1, "page " + Show(page) + "\nid " + Show(id));
  return 0;
}
