#include "wp/object_opener.h"

#include <os2/pm.h>
#include <os2/wp.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "wp/detached_process.h"
#include "wp/object_table.h"

namespace os2::wp {

namespace {

constexpr const char* desktop_opener = "xdg-open";

// A failed open shows no box; one line on standard error (which a service's
// journal keeps) names the object and the reason:
//   WinOpenObject: cannot open <path>: <reason>
constexpr std::string_view kFailurePrefix = "WinOpenObject: cannot open ";
constexpr char kNoMeaningFormat[] = "the view %lu has no meaning for a %s here";
constexpr std::string_view kNoDesktopOpener = "xdg-open is not installed (not found on PATH)";
constexpr std::string_view kInterpreterMissing = "its interpreter is missing: ";
constexpr std::string_view kLoaderMissing = "the program loader or interpreter it needs is missing";
constexpr std::string_view kGone = "it no longer exists";
constexpr std::string_view kNotAProgram = "it is marked executable but is not a program";
constexpr std::string_view kShebang = "#!";

void report_failure(const WorkplaceObject& object, std::string_view reason) {
  std::string line{kFailurePrefix};
  line += object.command.front();
  line += ": ";
  line += reason;
  line += '\n';
  // One write, so lines of several threads never mix.
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

const char* kind_name(ObjectKind kind) {
  switch (kind) {
    case ObjectKind::program:
      return "program";
    case ObjectKind::file:
      return "file";
    case ObjectKind::folder:
      break;
  }
  return "folder";
}

// The interpreter named on a script's "#!" line, or empty.
std::string script_interpreter(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string first_line;
  if (!std::getline(file, first_line) || !first_line.starts_with(kShebang)) return {};
  const std::size_t start = first_line.find_first_not_of(" \t", kShebang.size());
  if (start == std::string::npos) return {};
  const std::size_t end = first_line.find_first_of(" \t\r", start);
  return first_line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Why a program did not start, from the error of its exec.
std::string spawn_failure_reason(const std::string& path, int error) {
  switch (error) {
    case ENOENT: {
      // The file was there when it was resolved: what is missing now is the
      // file itself, or what the kernel needs to run it.
      std::error_code ignored;
      if (!std::filesystem::exists(path, ignored)) return std::string(kGone);
      const std::string interpreter = script_interpreter(path);
      return interpreter.empty() ? std::string(kLoaderMissing) : std::string(kInterpreterMissing) + interpreter;
    }
    case ENOEXEC:
      return std::string(kNotAProgram);
    default:
      return std::strerror(error);
  }
}

bool opens_view(ObjectKind kind, ULONG view) {
  switch (view) {
    case OPEN_DEFAULT:
      return true;
    case OPEN_RUNNING:
      return kind != ObjectKind::folder;
    case OPEN_CONTENTS:
    case OPEN_TREE:
    case OPEN_DETAILS:
      return kind == ObjectKind::folder;
    default:
      return false;
  }
}

// Brings the switch-list entry of the process to the front; false when the
// process has no entry (yet).
bool switch_to_process(pid_t pid) {
  const HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
  const ULONG capacity = WinQuerySwitchList(hab, nullptr, 0);
  if (capacity == 0) return false;
  const ULONG size = capacity * sizeof(SWENTRY) + sizeof(ULONG);
  auto buffer = std::make_unique<ULONG[]>(size / sizeof(ULONG));
  auto* block = reinterpret_cast<PSWBLOCK>(buffer.get());
  ULONG stored = WinQuerySwitchList(hab, block, size);
  if (stored > capacity) stored = capacity;
  const auto* entries = reinterpret_cast<const SWENTRY*>(reinterpret_cast<const char*>(block) +
                                                         offsetof(SWBLOCK, aswentry));
  for (ULONG i = 0; i < stored; ++i) {
    if (entries[i].swctl.idProcess == static_cast<PID>(pid)) return WinSwitchToProgram(entries[i].hswitch) == 0;
  }
  return false;
}

bool start_program(HOBJECT handle, const WorkplaceObject& object) {
  ObjectTable& table = ObjectTable::instance();
  int error = 0;
  if (start_detached(
          object.command, [&](pid_t pid) { table.add_running(handle, pid); },
          [&table, handle](pid_t pid) { table.remove_running(handle, pid); }, &error)) {
    return true;
  }
  report_failure(object, spawn_failure_reason(object.command.front(), error));
  return false;
}

bool hand_to_desktop_opener(const WorkplaceObject& object) {
  std::optional<std::filesystem::path> opener = find_on_path(desktop_opener);
  if (!opener) {
    report_failure(object, kNoDesktopOpener);
    return false;
  }
  int error = 0;
  if (start_detached({opener->string(), object.command.front()}, {}, {}, &error)) return true;
  report_failure(object, std::string(desktop_opener) + ": " + spawn_failure_reason(opener->string(), error));
  return false;
}

}  // namespace

bool open_object(HOBJECT handle, const WorkplaceObject& object, ULONG view, bool resurface) {
  if (!opens_view(object.kind, view)) {
    char reason[128];
    std::snprintf(reason, sizeof reason, kNoMeaningFormat, static_cast<unsigned long>(view),
                  kind_name(object.kind));
    report_failure(object, reason);
    return false;
  }
  if (object.kind != ObjectKind::program) return hand_to_desktop_opener(object);
  if (resurface) {
    if (std::optional<pid_t> pid = ObjectTable::instance().running(handle)) {
      // The view exists; bring it up when it has a switch-list entry.
      switch_to_process(*pid);
      return true;
    }
  }
  return start_program(handle, object);
}

}  // namespace os2::wp
