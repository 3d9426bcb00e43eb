// The desktop's notification: org.freedesktop.Notifications.Notify on the session bus, through Qt
// D-Bus alone (no Qt Gui).
#pragma once

#include "notify/notice.h"
#include "notify/send.h"

namespace qinglan::notify {

// Shows the notice on the desktop. kAbsent, and nothing shown, when there is no session bus or no
// notification service on it; kFailed when the service does not answer within timeout_ms or refuses.
// On the program's main thread.
ChannelResult SendDesktop(const Notice& notice, int timeout_ms);

}  // namespace qinglan::notify
