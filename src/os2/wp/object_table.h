// The process-wide table of object handles. A name that resolves to an object
// already in the table gets the same handle again; handles stay valid for the
// life of the process. The table also knows which programs it started for
// each object and that still run, so a later open can resurface them.
#pragma once

#include <os2/types.h>
#include <sys/types.h>

#include <mutex>
#include <optional>
#include <vector>

#include "wp/object_resolver.h"

namespace os2::wp {

class ObjectTable {
 public:
  // Never destroyed: reaping threads may report to it while the process exits.
  static ObjectTable& instance();

  HOBJECT add(const WorkplaceObject& object);
  std::optional<WorkplaceObject> find(HOBJECT handle) const;

  void add_running(HOBJECT handle, pid_t pid);
  void remove_running(HOBJECT handle, pid_t pid);
  // The program started last for the object that still runs.
  std::optional<pid_t> running(HOBJECT handle) const;

 private:
  struct Entry {
    WorkplaceObject object;
    std::vector<pid_t> running;
  };
  ObjectTable() = default;
  const Entry* entry(HOBJECT handle) const;
  Entry* entry(HOBJECT handle);

  mutable std::mutex m_mutex;
  std::vector<Entry> m_entries;
};

}  // namespace os2::wp
