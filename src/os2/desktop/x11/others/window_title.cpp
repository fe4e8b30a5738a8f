#include "desktop/x11/others/window_title.h"

#include "desktop/shared/utf8.h"

namespace os2::desktop::x11 {

std::string title_text(std::string_view bytes, TitleEncoding encoding) {
  bytes = bytes.substr(0, bytes.find('\0'));
  if (utf8::is_valid(bytes)) return std::string(bytes);
  if (encoding == TitleEncoding::latin1) return utf8::from_latin1(bytes);
  return utf8::with_bad_bytes_replaced(bytes);
}

std::string_view cut_utf8(std::string_view text, size_t max_bytes) { return utf8::cut(text, max_bytes); }

}  // namespace os2::desktop::x11
