// What the memory desktop shows: message boxes written for a reader on
// standard error, and boxes and beeps appended to the event log named by
// OS2_EVENTLOG as one JSON object per line.
#pragma once

#include <os2/types.h>

#include <string>
#include <string_view>

#include "desktop/backend.h"
#include "desktop/desktop_export.h"

namespace os2::desktop {

// The body of a JSON string: quote, backslash and control characters escaped
// (\n and \t by name, the others as \u00xx); well-formed UTF-8 as it is.
// Bytes that are not UTF-8 become U+FFFD, one for each maximal ill-formed
// subsequence (as Unicode recommends and Python's "replace" does), so the
// result is always valid JSON in UTF-8.
std::string json_escaped(std::string_view text);

// True when text is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_utf8(std::string_view text);

// Standard base64 (RFC 4648, with padding).
std::string base64(std::string_view bytes);

// One event-log line each, with its newline. A caption or text that is not
// UTF-8 is written with U+FFFD in place of the bad bytes, and its original
// bytes follow at the end of the object in base64, as "caption_bytes" or
// "text_bytes" (see src/os2/desktop/README.md).
OS2_DESKTOP_EXPORT std::string box_event_line(const MessageBoxRequest& request);
OS2_DESKTOP_EXPORT std::string beep_event_line(ULONG frequency, ULONG duration);

// A box as a person reads it on standard error.
OS2_DESKTOP_EXPORT std::string box_report(const MessageBoxRequest& request);

// A box as one line for standard error, "program: caption: text", its lines
// joined by spaces: what a desktop that shows boxes in windows also writes,
// so that a terminal and the journal see them.
OS2_DESKTOP_EXPORT std::string box_line(const MessageBoxRequest& request);

// Appends a line to the file named by OS2_EVENTLOG, if set, in one write so
// that lines of several threads and processes never mix.
OS2_DESKTOP_EXPORT void append_to_event_log(std::string_view line);

// Writes text to standard error in one write.
OS2_DESKTOP_EXPORT void write_to_stderr(std::string_view text);

}  // namespace os2::desktop
