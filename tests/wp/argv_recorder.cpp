// A stand-in program for object tests. Appends one block to the file named by
// ARGV_RECORD_FILE with one write (O_APPEND), so blocks never interleave:
//   begin <pid>
//   arg <escaped argv[i]>        (one line per element, argv[0] included)
//   session-leader <0|1>
//   stdin <target of fd 0>
//   extra-fds <number of open descriptors above 2>
//   end
// Backslash and line feed in arguments are written as \\ and \n. With
// ARGV_RECORD_HOLD set it stays alive after writing until the file it names
// exists (a minute at most, so a failed test leaves nothing behind for long).
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string escaped(const char* text) {
  std::string out;
  for (; *text != '\0'; ++text) {
    if (*text == '\\') {
      out += "\\\\";
    } else if (*text == '\n') {
      out += "\\n";
    } else {
      out += *text;
    }
  }
  return out;
}

std::string stdin_target() {
  char target[256] = {};
  const ssize_t length = ::readlink("/proc/self/fd/0", target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<size_t>(length)) : std::string("(closed)");
}

// Descriptors above 2, not counting the one that reads the folder.
int extra_descriptors() {
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(folder)) {
    const int fd = std::atoi(entry->d_name);
    if (fd > 2 && fd != ::dirfd(folder)) ++count;
  }
  ::closedir(folder);
  return count;
}

void hold_until_exists(const char* path) {
  struct stat info {};
  for (int waited_ms = 0; waited_ms < 60000 && ::stat(path, &info) != 0; waited_ms += 5) ::usleep(5000);
}

}  // namespace

int main(int argc, char** argv) {
  const char* file = std::getenv("ARGV_RECORD_FILE");
  if (file == nullptr) return 2;
  std::string block = "begin " + std::to_string(::getpid()) + "\n";
  for (int i = 0; i < argc; ++i) block += "arg " + escaped(argv[i]) + "\n";
  block += "session-leader " + std::string(::getsid(0) == ::getpid() ? "1" : "0") + "\n";
  block += "stdin " + stdin_target() + "\n";
  block += "extra-fds " + std::to_string(extra_descriptors()) + "\n";
  block += "end\n";
  const int fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return 3;
  const bool written = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
  ::close(fd);
  if (const char* hold = std::getenv("ARGV_RECORD_HOLD")) hold_until_exists(hold);
  return written ? 0 : 4;
}
