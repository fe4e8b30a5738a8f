// UTF-8 as every desktop handles it: window titles, box texts, menu texts and
// the event log all pass through here. Well-formed means Unicode's table 3-7:
// no overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "desktop/desktop_export.h"

namespace os2::desktop::utf8 {

// U+FFFD, written in place of bytes that are not UTF-8.
inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence at text[at], or 0 when there is none
// (a stray continuation byte, a bad lead, a sequence cut short or ill-formed).
OS2_DESKTOP_EXPORT std::size_t sequence_length(std::string_view text, std::size_t at);

// Where sequence_length is 0: the length of the maximal ill-formed
// subsequence at text[at] (at least 1), the unit Unicode recommends to
// replace by one U+FFFD.
OS2_DESKTOP_EXPORT std::size_t ill_formed_length(std::string_view text, std::size_t at);

OS2_DESKTOP_EXPORT bool is_valid(std::string_view text);

// The text with every byte of an ill-formed sequence replaced by U+FFFD (one
// per byte: what the drawn windows and the switch list's titles show).
OS2_DESKTOP_EXPORT std::string with_bad_bytes_replaced(std::string_view text);

// Latin-1 bytes as UTF-8.
OS2_DESKTOP_EXPORT std::string from_latin1(std::string_view text);

// The longest prefix of UTF-8 text that has at most max_bytes bytes and does
// not end inside a character.
OS2_DESKTOP_EXPORT std::string_view cut(std::string_view text, std::size_t max_bytes);

// Where the character that starts at text[at] ends (valid UTF-8 assumed; a
// stray continuation byte counts as a character of its own).
OS2_DESKTOP_EXPORT std::size_t next_character(std::string_view text, std::size_t at);

// The code point of the well-formed character at text[at] and its length;
// for a byte that starts none, that byte's value and length 1.
OS2_DESKTOP_EXPORT char32_t decode(std::string_view text, std::size_t at, std::size_t& length);

}  // namespace os2::desktop::utf8
