#include "desktop/shared/event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "desktop/shared/utf8.h"

namespace os2::desktop {
namespace {

constexpr const char* kEventLogVariable = "OS2_EVENTLOG";
constexpr mode_t kEventLogMode = 0644;

// A box on standard error: "[message box <id>] <caption>", then the text,
// each line indented.
constexpr std::string_view kBoxReportOpening = "[message box ";
constexpr std::string_view kBoxReportClosing = "] ";
constexpr std::string_view kBoxTextIndent = "    ";

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
}

// Set beside a caption or text that is not UTF-8: its bytes in base64.
constexpr std::string_view kBytesFieldSuffix = "_bytes";
constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void append_escaped_byte(std::string& out, char c) {
  const auto byte = static_cast<unsigned char>(c);
  switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (byte < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", byte);
        out += escape;
      } else {
        out += c;
      }
  }
}

// ,"<name>":"<text>" and, for text that is not UTF-8, its bytes at the end.
void append_text_field(std::string& line, std::string& trailer, std::string_view name, std::string_view text) {
  line += ",\"";
  line += name;
  line += "\":\"";
  line += json_escaped(text);
  line += '"';
  if (is_utf8(text)) return;
  trailer += ",\"";
  trailer += name;
  trailer += kBytesFieldSuffix;
  trailer += "\":\"";
  trailer += base64(text);
  trailer += '"';
}

}  // namespace

bool is_utf8(std::string_view text) { return utf8::is_valid(text); }

std::string base64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t at = 0; at < bytes.size(); at += 3) {
    const size_t count = std::min<size_t>(3, bytes.size() - at);
    uint32_t group = 0;
    for (size_t i = 0; i < 3; ++i) {
      group = group << 8 | (i < count ? static_cast<unsigned char>(bytes[at + i]) : 0u);
    }
    for (size_t i = 0; i < 4; ++i) {
      out += i <= count ? kBase64Digits[(group >> (18 - 6 * i)) & 0x3F] : '=';
    }
  }
  return out;
}

std::string json_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const size_t length = utf8::sequence_length(text, at);
    if (length == 0) {
      out += utf8::kReplacement;
      at += utf8::ill_formed_length(text, at);
    } else if (length == 1) {
      append_escaped_byte(out, text[at++]);
    } else {
      out += text.substr(at, length);
      at += length;
    }
  }
  return out;
}

std::string box_event_line(const MessageBoxRequest& request) {
  std::string line = "{\"event\":\"box\"";
  std::string trailer;
  append_text_field(line, trailer, "caption", request.caption);
  append_text_field(line, trailer, "text", request.text);
  line += ",\"id\":" + std::to_string(request.id) + ",\"style\":" + std::to_string(request.style);
  line += trailer;
  line += "}\n";
  return line;
}

std::string beep_event_line(ULONG frequency, ULONG duration) {
  return "{\"event\":\"beep\",\"frequency\":" + std::to_string(frequency) +
         ",\"duration\":" + std::to_string(duration) + "}\n";
}

std::string box_report(const MessageBoxRequest& request) {
  std::string report{kBoxReportOpening};
  report += std::to_string(request.id);
  report += kBoxReportClosing;
  report += request.caption;
  report += '\n';
  std::string_view text = request.text;
  while (true) {
    const size_t end = text.find('\n');
    report += kBoxTextIndent;
    report += text.substr(0, end);
    report += '\n';
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return report;
}

std::string box_line(const MessageBoxRequest& request) {
  std::string line = program_invocation_short_name;
  line += ": ";
  line += request.caption;
  line += ": ";
  for (char c : request.text) line += c == '\n' ? ' ' : c;
  line += '\n';
  return line;
}

void append_to_event_log(std::string_view line) {
  const char* path = std::getenv(kEventLogVariable);
  if (path == nullptr || *path == '\0') return;
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kEventLogMode);
  if (fd < 0) return;
  write_all(fd, line);
  ::close(fd);
}

void write_to_stderr(std::string_view text) { write_all(STDERR_FILENO, text); }

}  // namespace os2::desktop
