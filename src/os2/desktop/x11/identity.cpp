#include "desktop/x11/identity.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>

namespace os2::desktop::x11 {
namespace {

constexpr std::string_view kPrefix = "x11-";
constexpr std::string_view kLocalHost = "local";
constexpr std::string_view kRemoteHostPrefix = "host-";
// Host parts that name this machine, besides its own name.
constexpr std::array<std::string_view, 5> kLocalSpellings{"", "unix", "localhost", "127.0.0.1", "::1"};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

std::optional<std::string> display_identity(std::string_view display_name, int screen, std::string_view own_host) {
  // xcb would read an empty name from DISPLAY: the identity is of the text given.
  if (display_name.empty()) return std::nullopt;
  const std::string name(display_name);
  char* host = nullptr;
  int display = 0;
  int parsed_screen = 0;
  if (xcb_parse_display(name.c_str(), &host, &display, &parsed_screen) == 0) return std::nullopt;
  std::string host_text = lower(host != nullptr ? host : "");
  std::free(host);
  const bool local = std::find(kLocalSpellings.begin(), kLocalSpellings.end(), host_text) != kLocalSpellings.end() ||
                     (!own_host.empty() && host_text == lower(own_host));
  std::string identity(kPrefix);
  if (local) {
    identity += kLocalHost;
  } else {
    // A path-form host must not make the text a path.
    std::replace(host_text.begin(), host_text.end(), '/', '_');
    identity += kRemoteHostPrefix;
    identity += host_text;
  }
  identity += '-';
  identity += std::to_string(display);
  identity += '.';
  identity += std::to_string(screen);
  return identity;
}

std::string own_host_name() {
  std::array<char, HOST_NAME_MAX + 1> buffer{};
  if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
  return std::string(buffer.data());
}

}  // namespace os2::desktop::x11
