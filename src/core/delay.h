// Paced pauses on the window's thread that keep the window alive: while a pause runs, every
// event (paints, clicks, their handlers) is processed, and a handler may pause again inside it.
#pragma once

#include <cstdint>
#include <vector>

namespace qinglan {

// Waits amount units, processing events meanwhile; always true. Units: 0 ms, 1 s, 2 min, 3 h, any
// other value that many ms. Amount <= 0 processes pending events once and returns.
bool Delay(int amount = 0, int unit = 0);

// Test seam: with a scale set, every pause waits its time times scale (0 = not at all) and its
// requested time in ms is recorded, so a long task run is quick and still checked pause by pause.
void SetPauseScaleForTests(double scale);
// Back to real pauses; drops the record.
void ResetPauseScaleForTests();
// The pauses requested since the last call, in ms, in order.
std::vector<std::int64_t> TakeRequestedPausesMs();

}  // namespace qinglan
