#include "pm/resources.h"

#include <os2/dos.h>

namespace os2::pm {

std::optional<std::string> load_resource(HMODULE hmod, ULONG type, ULONG id) {
  ULONG size = 0;
  if (DosQueryResourceSize(hmod, type, id, &size) != NO_ERROR) return std::nullopt;
  PVOID data = nullptr;
  if (DosGetResource(hmod, type, id, &data) != NO_ERROR || data == nullptr) return std::nullopt;
  std::string bytes(static_cast<const char*>(data), size);
  DosFreeResource(data);
  return bytes;
}

}  // namespace os2::pm
