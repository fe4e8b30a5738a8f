#include "desktop/memory/event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

}  // namespace

std::string json_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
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
  return out;
}

std::string box_event_line(const MessageBoxRequest& request) {
  return "{\"event\":\"box\",\"caption\":\"" + json_escaped(request.caption) + "\",\"text\":\"" +
         json_escaped(request.text) + "\",\"id\":" + std::to_string(request.id) +
         ",\"style\":" + std::to_string(request.style) + "}\n";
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
