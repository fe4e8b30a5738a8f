// x11-bench-stamp FILE: appends the monotonic clock in nanoseconds and a new
// line to FILE, first thing. The command that sxhkd and xbindkeys run.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  if (argc != 2) return 2;
  char line[32];
  const int length = std::snprintf(line, sizeof line, "%lld\n",
                                   static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  const int fd = ::open(argv[1], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  const bool written = ::write(fd, line, static_cast<size_t>(length)) == length;
  ::close(fd);
  return written ? 0 : 1;
}
