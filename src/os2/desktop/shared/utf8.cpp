#include "desktop/shared/utf8.h"

#include <cstdint>

namespace os2::desktop::utf8 {
namespace {

struct LeadForm {
  std::size_t length = 0;  // 0: not a lead byte of a well-formed sequence
  std::uint8_t low = 0x80;  // range of the second byte
  std::uint8_t high = 0xBF;
};

LeadForm lead_form(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2};
  if (lead >= 0xE0 && lead <= 0xEF) {
    return {3, static_cast<std::uint8_t>(lead == 0xE0 ? 0xA0 : 0x80),   // no overlong forms
            static_cast<std::uint8_t>(lead == 0xED ? 0x9F : 0xBF)};     // no surrogates
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return {4, static_cast<std::uint8_t>(lead == 0xF0 ? 0x90 : 0x80),   // no overlong forms
            static_cast<std::uint8_t>(lead == 0xF4 ? 0x8F : 0xBF)};     // nothing above U+10FFFF
  }
  return {};
}

bool in_range(std::string_view text, std::size_t at, std::uint8_t low, std::uint8_t high) {
  if (at >= text.size()) return false;
  const auto byte = static_cast<std::uint8_t>(text[at]);
  return byte >= low && byte <= high;
}

// The bytes from text[at] that follow the lead's rules, up to its length.
std::size_t good_prefix(std::string_view text, std::size_t at, const LeadForm& form) {
  if (!in_range(text, at + 1, form.low, form.high)) return 1;
  std::size_t good = 2;
  while (good < form.length && in_range(text, at + good, 0x80, 0xBF)) ++good;
  return good;
}

}  // namespace

std::size_t sequence_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(text[at]);
  if (lead < 0x80) return 1;
  const LeadForm form = lead_form(lead);
  if (form.length == 0) return 0;
  return good_prefix(text, at, form) == form.length ? form.length : 0;
}

std::size_t ill_formed_length(std::string_view text, std::size_t at) {
  const LeadForm form = lead_form(static_cast<std::uint8_t>(text[at]));
  return form.length == 0 ? 1 : good_prefix(text, at, form);
}

bool is_valid(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = sequence_length(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string with_bad_bytes_replaced(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = sequence_length(text, at);
    if (length == 0) {
      out += kReplacement;
      ++at;
    } else {
      out += text.substr(at, length);
      at += length;
    }
  }
  return out;
}

std::string from_latin1(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code < 0x80) {
      out.push_back(c);
    } else {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

std::string_view cut(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::size_t next_character(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  while (end < text.size() && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80) ++end;
  return end;
}

char32_t decode(std::string_view text, std::size_t at, std::size_t& length) {
  length = sequence_length(text, at);
  const auto lead = static_cast<std::uint8_t>(text[at]);
  if (length <= 1) {
    length = 1;
    return lead;
  }
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<std::uint8_t>(text[at + i]) & 0x3F);
  return c;
}

}  // namespace os2::desktop::utf8
