// The readiness message of the service manager's notify protocol: one
// datagram "READY=1" to the Unix socket named by NOTIFY_SOCKET (a path, or
// an abstract name written with a leading "@"). Without the variable it does
// nothing, so chordlet started by hand is not affected.
#pragma once

// Sends the state text; true when it was sent. The variable stays (other
// threads may read the environment); the unit takes messages from chordlet's
// own process only (NotifyAccess=main), so programs that actions start never
// speak for it.
bool NotifyServiceManager(const char* state);

inline constexpr char kServiceReady[] = "READY=1";
