#include "text_form.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

namespace prfedit {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool is_control(std::uint8_t c) { return c < 0x20 || c == 0x7F; }

bool is_bare_name(std::string_view name) {
  if (name.empty() || name[0] == '#' || name[0] == ';') return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c > 0x20 && c < 0x7F && ch != '"' && ch != '\\' && ch != '[' && ch != ']' && ch != '=';
  });
}

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (is_control(c) || c >= 0x80) {
          out += "\\x";
          out += kHexDigits[c >> 4];
          out += kHexDigits[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

int hex_value(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

bool is_blank(char ch) { return ch == ' ' || ch == '\t'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Reads a quoted text at the start of text; rest receives what follows it.
bool parse_quoted(std::string_view text, std::string& out, std::string_view& rest, std::string& error) {
  if (text.empty() || text[0] != '"') {
    error = "expected a '\"'";
    return false;
  }
  out.clear();
  std::size_t i = 1;
  while (i < text.size()) {
    const char ch = text[i++];
    if (ch == '"') {
      rest = text.substr(i);
      return true;
    }
    if (ch != '\\') {
      out += ch;
      continue;
    }
    if (i >= text.size()) break;
    const char escaped = text[i++];
    switch (escaped) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        const int high = i < text.size() ? hex_value(text[i]) : -1;
        const int low = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
        if (high < 0 || low < 0) {
          error = "\\x needs two hex digits";
          return false;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        error = std::string("unknown escape \\") + escaped;
        return false;
    }
  }
  error = "missing closing '\"'";
  return false;
}

// A name, bare or quoted, at the start of text.
bool parse_name(std::string_view text, std::string& name, std::string_view& rest, std::string& error) {
  if (!text.empty() && text[0] == '"') {
    if (!parse_quoted(text, name, rest, error)) return false;
  } else {
    std::size_t end = 0;
    while (end < text.size() && !is_blank(text[end]) && text[end] != '=' && text[end] != ']') ++end;
    name = std::string(text.substr(0, end));
    rest = text.substr(end);
    if (!is_bare_name(name)) {
      error = name.empty() ? "missing name" : "name \"" + name + "\" must be quoted";
      return false;
    }
  }
  if (name.empty()) {
    error = "empty name";
    return false;
  }
  if (name.find('\0') != std::string::npos) {
    error = "a name cannot hold a NUL";
    return false;
  }
  return true;
}

bool starts_with_word(std::string_view text, std::string_view word, std::string_view& rest) {
  if (text.substr(0, word.size()) != word) return false;
  rest = text.substr(word.size());
  if (!rest.empty() && !is_blank(rest[0])) return false;
  return true;
}

}  // namespace

ValueForm natural_form(const Bytes& value) {
  if (!value.empty() && value.back() == 0 &&
      std::none_of(value.begin(), value.end() - 1, [](std::uint8_t c) {
        return c == 0 || (is_control(c) && c != '\t' && c != '\n' && c != '\r');
      })) {
    return ValueForm::string;
  }
  return value.size() == 4 ? ValueForm::integer : ValueForm::hex;
}

std::string format_name(std::string_view name) { return is_bare_name(name) ? std::string(name) : quote(name); }

std::string format_value(const Bytes& value) {
  switch (natural_form(value)) {
    case ValueForm::string:
      return quote(std::string_view(reinterpret_cast<const char*>(value.data()), value.size() - 1));
    case ValueForm::integer: {
      const std::int32_t number = static_cast<std::int32_t>(
          static_cast<std::uint32_t>(value[0]) | static_cast<std::uint32_t>(value[1]) << 8 |
          static_cast<std::uint32_t>(value[2]) << 16 | static_cast<std::uint32_t>(value[3]) << 24);
      return "int " + std::to_string(number);
    }
    case ValueForm::hex:
      break;
  }
  return value.empty() ? "hex" : "hex " + hex_text(value);
}

std::string hex_text(const Bytes& value) {
  std::string out;
  for (std::uint8_t c : value) {
    if (!out.empty()) out += ' ';
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0xF];
  }
  return out;
}

std::string format_document(const TextDocument& document) {
  std::string out;
  for (std::size_t s = 0; s < document.sections.size(); ++s) {
    const TextSection& section = document.sections[s];
    if (s != 0) out += '\n';
    out += '[' + format_name(section.name) + "]\n";
    for (const TextKey& key : section.keys) out += format_name(key.name) + " = " + format_value(key.value) + '\n';
  }
  return out;
}

bool parse_int(std::string_view text, Bytes& value, std::string& error) {
  text = trim(text);
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  std::uint64_t magnitude = 0;
  auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (text.empty() || code != std::errc() || end != text.data() + text.size()) {
    error = "int needs a decimal number";
    return false;
  }
  if ((negative && magnitude > 0x80000000ull) || (!negative && magnitude > 0xFFFFFFFFull)) {
    error = "int out of range for 4 bytes";
    return false;
  }
  const auto bits = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
  value = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
           static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
  return true;
}

bool parse_hex(std::string_view text, Bytes& value, std::string& error) {
  value.clear();
  int high = -1;
  for (char ch : text) {
    if (is_blank(ch)) {
      if (high >= 0) {
        error = "hex bytes need two digits each";
        return false;
      }
      continue;
    }
    const int digit = hex_value(ch);
    if (digit < 0) {
      error = std::string("'") + ch + "' is not a hex digit";
      return false;
    }
    if (high < 0) {
      high = digit;
    } else {
      value.push_back(static_cast<std::uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  if (high >= 0) {
    error = "hex bytes need two digits each";
    return false;
  }
  return true;
}

bool parse_value(std::string_view text, Bytes& value, std::string& error) {
  text = trim(text);
  std::string_view rest;
  if (!text.empty() && text[0] == '"') {
    std::string string;
    if (!parse_quoted(text, string, rest, error)) return false;
    if (!trim(rest).empty()) {
      error = "unexpected text after the closing '\"'";
      return false;
    }
    value.assign(string.begin(), string.end());
    value.push_back(0);
    return true;
  }
  if (starts_with_word(text, "int", rest)) return parse_int(rest, value, error);
  if (starts_with_word(text, "hex", rest)) return parse_hex(rest, value, error);
  error = "a value is \"string\", int N or hex XX ...";
  return false;
}

bool parse_document(std::string_view text, TextDocument& document, std::string& error) {
  document.sections.clear();
  std::set<std::string> section_names;
  std::set<std::string> key_names;
  int line_number = 0;
  auto fail = [&](const std::string& message) {
    error = "line " + std::to_string(line_number) + ": " + message;
    return false;
  };
  while (!text.empty()) {
    ++line_number;
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;

    std::string name;
    std::string_view rest;
    if (line[0] == '[') {
      if (!parse_name(trim(line.substr(1)), name, rest, error)) return fail(error);
      rest = trim(rest);
      if (rest != "]") return fail("a section line is [NAME]");
      if (!section_names.insert(name).second) return fail("section [" + name + "] appears twice");
      document.sections.push_back(TextSection{name, {}});
      key_names.clear();
      continue;
    }
    if (document.sections.empty()) return fail("key outside of a section");
    if (!parse_name(line, name, rest, error)) return fail(error);
    rest = trim(rest);
    if (rest.empty() || rest[0] != '=') return fail("expected '=' after the key name");
    Bytes value;
    if (!parse_value(rest.substr(1), value, error)) return fail(error);
    if (!key_names.insert(name).second) return fail("key " + format_name(name) + " appears twice in its section");
    document.sections.back().keys.push_back(TextKey{std::move(name), std::move(value)});
  }
  return true;
}

}  // namespace prfedit
