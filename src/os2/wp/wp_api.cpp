// WinQueryObject and WinOpenObject over Linux programs, files and folders.
#include <os2/pm.h>
#include <os2/testing/objects.h>
#include <os2/wp.h>

#include <mutex>
#include <new>

#include "common/last_error.h"
#include "wp/object_opener.h"
#include "wp/object_resolver.h"
#include "wp/object_table.h"

namespace {

using os2::wp::ObjectTable;

// The test's replacement of the real opener; never destroyed, like all layer
// state that threads may touch while the process exits.
struct OpenerSlot {
  std::mutex mutex;
  os2::testing::ObjectOpener opener;
};

OpenerSlot& opener_slot() {
  static OpenerSlot* slot = new OpenerSlot;
  return *slot;
}

os2::testing::ObjectOpener test_opener() {
  OpenerSlot& slot = opener_slot();
  std::lock_guard lock(slot.mutex);
  return slot.opener;
}

os2::testing::ObjectOpen::Kind test_kind(os2::wp::ObjectKind kind) {
  switch (kind) {
    case os2::wp::ObjectKind::program:
      return os2::testing::ObjectOpen::Kind::program;
    case os2::wp::ObjectKind::file:
      return os2::testing::ObjectOpen::Kind::file;
    case os2::wp::ObjectKind::folder:
      break;
  }
  return os2::testing::ObjectOpen::Kind::folder;
}

// Nothing may escape through the C boundary.
template <typename Result, typename Body>
Result guarded(Result failure, Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    os2::set_last_error(PMERR_HEAP_OUT_OF_MEMORY);
  } catch (...) {
    os2::set_last_error(PMERR_INVALID_PARAMETERS);
  }
  return failure;
}

}  // namespace

namespace os2::testing {

void set_object_opener(ObjectOpener opener) {
  OpenerSlot& slot = opener_slot();
  std::lock_guard lock(slot.mutex);
  slot.opener = std::move(opener);
}

}  // namespace os2::testing

HOBJECT WinQueryObject(PCSZ pszObjectID) {
  return guarded(HOBJECT{NULLHANDLE}, [&]() -> HOBJECT {
    if (pszObjectID == nullptr) {
      os2::set_last_error(PMERR_INVALID_PARAMETERS);
      return NULLHANDLE;
    }
    std::optional<os2::wp::WorkplaceObject> object = os2::wp::resolve_object(pszObjectID);
    if (!object) {
      os2::set_last_error(PMERR_INVALID_PARAMETERS);
      return NULLHANDLE;
    }
    return ObjectTable::instance().add(*object);
  });
}

BOOL WinOpenObject(HOBJECT hObject, ULONG ulView, BOOL fFlag) {
  return guarded(BOOL{FALSE}, [&]() -> BOOL {
    std::optional<os2::wp::WorkplaceObject> object = ObjectTable::instance().find(hObject);
    if (!object) {
      os2::set_last_error(PMERR_INVALID_PARAMETERS);
      return FALSE;
    }
    if (os2::testing::ObjectOpener opener = test_opener()) {
      return opener({test_kind(object->kind), object->command, ulView, fFlag});
    }
    if (!os2::wp::open_object(hObject, *object, ulView, fFlag != FALSE)) {
      os2::set_last_error(PMERR_INVALID_PARAMETERS);
      return FALSE;
    }
    return TRUE;
  });
}
