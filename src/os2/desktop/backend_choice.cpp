#include "desktop/backend_choice.h"

#include <string_view>

namespace os2::desktop {
namespace {

constexpr std::string_view kMemoryName = "memory";
constexpr std::string_view kX11Name = "x11";
constexpr std::string_view kX11NotBuilt =
    "OS2_DESKTOP=x11: this build has no x11 desktop backend; using the memory desktop\n";
constexpr std::string_view kUnknownPrefix = "OS2_DESKTOP=";
constexpr std::string_view kUnknownSuffix = ": unknown desktop backend (memory or x11); using the memory desktop\n";

}  // namespace

BackendChoice choose_backend(const char* desktop, const char* display, bool x11_built) {
  const std::string_view requested = desktop != nullptr ? desktop : "";
  if (requested.empty()) {
    const bool has_display = display != nullptr && *display != '\0';
    return {has_display && x11_built ? BackendKind::x11 : BackendKind::memory, {}};
  }
  if (requested == kMemoryName) return {BackendKind::memory, {}};
  if (requested == kX11Name) {
    if (x11_built) return {BackendKind::x11, {}};
    return {BackendKind::memory, std::string(kX11NotBuilt)};
  }
  return {BackendKind::memory, std::string(kUnknownPrefix) + std::string(requested) + std::string(kUnknownSuffix)};
}

}  // namespace os2::desktop
