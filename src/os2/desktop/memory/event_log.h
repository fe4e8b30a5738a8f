// What the memory desktop shows: message boxes written for a reader on
// standard error, and boxes and beeps appended to the event log named by
// OS2_EVENTLOG as one JSON object per line.
#pragma once

#include <os2/types.h>

#include <string>
#include <string_view>

#include "desktop/backend.h"

namespace os2::desktop {

// The body of a JSON string: quote, backslash and control characters escaped
// (\n and \t by name, the others as \u00xx); every other byte as it is.
std::string json_escaped(std::string_view text);

// One event-log line each, with its newline.
std::string box_event_line(const MessageBoxRequest& request);
std::string beep_event_line(ULONG frequency, ULONG duration);

// A box as a person reads it on standard error.
std::string box_report(const MessageBoxRequest& request);

// Appends a line to the file named by OS2_EVENTLOG, if set, in one write so
// that lines of several threads and processes never mix.
void append_to_event_log(std::string_view line);

// Writes text to standard error in one write.
void write_to_stderr(std::string_view text);

}  // namespace os2::desktop
