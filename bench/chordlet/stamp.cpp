// chdl_stamp: Stamp writes the monotonic clock, in nanoseconds, as 8 bytes
// to the FIFO named by CHDL_STAMP_FIFO, first thing when it is called.
#include <chdl/chdl.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

CHDL_ENTRY(Stamp) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  (void)argc;
  (void)argv;
  const int64_t nanoseconds = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  const char* fifo = std::getenv("CHDL_STAMP_FIFO");
  if (fifo == nullptr) return 0;
  int fd = ::open(fifo, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  ssize_t written = ::write(fd, &nanoseconds, sizeof nanoseconds);
  (void)written;
  ::close(fd);
  return 0;
}

CHDL_EXPORT_TABLE(CHDL_EXPORT(1, Stamp));
