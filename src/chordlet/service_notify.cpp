#include "service_notify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {
constexpr char kNotifySocketVariable[] = "NOTIFY_SOCKET";
}  // namespace

bool NotifyServiceManager(const char* state) {
  const char* name = std::getenv(kNotifySocketVariable);
  if (name == nullptr || (name[0] != '/' && name[0] != '@')) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t length = std::strlen(name);
  if (length >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name, length);
  if (name[0] == '@') address.sun_path[0] = '\0';  // an abstract name
  const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length + (name[0] == '/' ? 1 : 0));
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const std::size_t textLength = std::strlen(state);
  const bool sent = ::sendto(fd, state, textLength, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), size) ==
                    static_cast<ssize_t>(textLength);
  ::close(fd);
  return sent;
}
