// Reads an OS2_EVENTLOG file as a strict outside reader would: Python's json
// module on the file decoded as strict UTF-8. Each box comes back with the
// original bytes of its caption and text (from "<field>_bytes" when present).
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct StrictBox {
  std::string caption;
  std::string text;
};

struct StrictLog {
  bool parsed = false;  // every line was valid UTF-8 and JSON
  std::string problem;  // what the reader said otherwise
  std::vector<StrictBox> boxes;
};

inline std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
  }
  return bytes;
}

inline StrictLog read_event_log_strictly(const std::string& path) {
  // One output line per box: the caption's and the text's bytes in hex.
  static const char kReader[] = R"(
import base64, json, sys
data = open(sys.argv[1], "rb").read().decode("utf-8")
for line in data.splitlines():
    event = json.loads(line)
    if event["event"] != "box":
        continue
    def original(name):
        if name + "_bytes" in event:
            return base64.b64decode(event[name + "_bytes"], validate=True)
        return event[name].encode("utf-8")
    print(original("caption").hex(), original("text").hex())
)";
  StrictLog log;
  const std::string command = "python3 -c '" + std::string(kReader) + "' '" + path + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    log.problem = "cannot run python3";
    return log;
  }
  std::string output;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
  const int status = ::pclose(pipe);
  log.parsed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!log.parsed) {
    log.problem = output;
    return log;
  }
  for (std::size_t start = 0; start < output.size();) {
    const std::size_t end = output.find('\n', start);
    const std::string line = output.substr(start, end - start);
    const std::size_t blank = line.find(' ');
    log.boxes.push_back({from_hex(line.substr(0, blank)), from_hex(line.substr(blank + 1))});
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return log;
}

}  // namespace test_support
