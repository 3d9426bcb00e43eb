// The desktop's session bus, when there is none. Without DBUS_SESSION_BUS_ADDRESS and without
// $XDG_RUNTIME_DIR/bus, the D-Bus client libraries (Qt's, and libsecret's through GLib) launch a bus
// of their own on the X display (dbus-launch --autolaunch), and the keyring daemon is then started on
// it; both outlive the program that caused them. A front end calls this first, so that no bus means
// no bus: the keyring and the desktop's notifications then count as absent, as they are.
#pragma once

namespace qinglan {

// Sets DBUS_SESSION_BUS_ADDRESS to "disabled:" (an address no client connects to) for this process
// and the programs it starts, when no session bus is to be found; true when it did.
bool MarkMissingSessionBus();

}  // namespace qinglan
