// The password key store's notices as the window's status line shows them.
#pragma once

#include "account/key_store.h"
#include "text/text.h"

namespace qinglan {

// One text for status part 1 (code page 936).
Text KeyNoticeStatusLine(const KeyNotice& notice);

}  // namespace qinglan
