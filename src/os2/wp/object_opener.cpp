#include "wp/object_opener.h"

#include <os2/pm.h>
#include <os2/wp.h>

#include <memory>

#include "wp/detached_process.h"
#include "wp/object_table.h"

namespace os2::wp {

namespace {

constexpr const char* desktop_opener = "xdg-open";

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
  return start_detached(
             object.command, [&](pid_t pid) { table.add_running(handle, pid); },
             [&table, handle](pid_t pid) { table.remove_running(handle, pid); })
      .has_value();
}

bool hand_to_desktop_opener(const WorkplaceObject& object) {
  std::optional<std::filesystem::path> opener = find_on_path(desktop_opener);
  if (!opener) return false;
  return start_detached({opener->string(), object.command.front()}, {}, {}).has_value();
}

}  // namespace

bool open_object(HOBJECT handle, const WorkplaceObject& object, ULONG view, bool resurface) {
  if (!opens_view(object.kind, view)) return false;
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
