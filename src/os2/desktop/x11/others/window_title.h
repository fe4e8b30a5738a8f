// Window titles as the layer keeps them: UTF-8, whatever the window wrote.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace os2::desktop::x11 {

// How the title property was typed by the window.
enum class TitleEncoding {
  utf8,    // _NET_WM_NAME (UTF8_STRING)
  latin1,  // WM_NAME of type STRING (many programs put UTF-8 bytes there anyway)
  other,   // COMPOUND_TEXT and anything else
};

// The title as UTF-8: text up to the first NUL; valid UTF-8 stays as it is,
// STRING that is not valid UTF-8 is read as Latin-1, any other invalid byte
// becomes U+FFFD.
std::string title_text(std::string_view bytes, TitleEncoding encoding);

// The longest prefix of UTF-8 text that has at most max_bytes bytes and does
// not end inside a character.
std::string_view cut_utf8(std::string_view text, size_t max_bytes);

}  // namespace os2::desktop::x11
