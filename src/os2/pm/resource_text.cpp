#include "pm/resource_text.h"

namespace os2::pm {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool is_word_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<ResourceLine> resource_lines(std::string_view text) {
  std::vector<ResourceLine> lines;
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    line = trim(line);
    // Embedded resources may carry a terminating NUL.
    while (!line.empty() && line.back() == '\0') line.remove_suffix(1);
    line = trim(line);
    if (line.empty() || line.front() == '#') continue;
    lines.push_back({number, line});
  }
  return lines;
}

std::optional<ULONG> parse_number(std::string_view text, ULONG max) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  ULONG base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  unsigned long long value = 0;
  for (char c : text) {
    ULONG digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<ULONG>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<ULONG>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<ULONG>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
    if (value > max) return std::nullopt;
  }
  return static_cast<ULONG>(value);
}

std::optional<ULONG> parse_flags(std::string_view text, std::span<const NamedValue> names) {
  ULONG flags = 0;
  for (;;) {
    size_t bar = text.find('|');
    std::string_view part = trim(text.substr(0, bar));
    if (part.empty()) return std::nullopt;
    std::optional<ULONG> value;
    for (const NamedValue& named : names) {
      if (named.name == part) value = named.value;
    }
    if (!value) value = parse_number(part, 0xFFFFFFFF);
    if (!value) return std::nullopt;
    flags |= *value;
    if (bar == std::string_view::npos) break;
    text = text.substr(bar + 1);
  }
  return flags;
}

void LineCursor::skip_blanks() {
  while (!m_rest.empty() && is_blank(m_rest.front())) m_rest.remove_prefix(1);
}

std::string_view LineCursor::word() {
  skip_blanks();
  size_t length = 0;
  while (length < m_rest.size() && is_word_char(m_rest[length])) ++length;
  std::string_view result = m_rest.substr(0, length);
  m_rest.remove_prefix(length);
  return result;
}

std::optional<std::string> LineCursor::quoted() {
  skip_blanks();
  if (m_rest.empty() || m_rest.front() != '"') return std::nullopt;
  std::string text;
  size_t i = 1;
  for (; i < m_rest.size(); ++i) {
    char c = m_rest[i];
    if (c == '"') break;
    if (c == '\\' && i + 1 < m_rest.size() && (m_rest[i + 1] == '"' || m_rest[i + 1] == '\\')) {
      text.push_back(m_rest[++i]);
    } else {
      text.push_back(c);
    }
  }
  if (i >= m_rest.size()) return std::nullopt;  // no closing quote
  m_rest.remove_prefix(i + 1);
  return text;
}

bool LineCursor::take(char c) {
  skip_blanks();
  if (m_rest.empty() || m_rest.front() != c) return false;
  m_rest.remove_prefix(1);
  return true;
}

std::string_view LineCursor::field() {
  skip_blanks();
  size_t end = m_rest.find(',');
  std::string_view result = trim(m_rest.substr(0, end));
  m_rest = end == std::string_view::npos ? std::string_view() : m_rest.substr(end);
  return result;
}

bool LineCursor::at_end() {
  skip_blanks();
  return m_rest.empty();
}

}  // namespace os2::pm
