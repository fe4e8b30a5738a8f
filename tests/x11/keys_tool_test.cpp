// chordlet-keys on a real display: keys typed through XTest, wherever the
// focus is, are shown with their names and numbers, the modifiers held and
// the macro they would run; keys beyond the PC keyboard (a volume key, F13)
// included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "child_process.h"
#include "support/temp_dir.h"
#include "wait_for.h"
#include "x_session.h"
#include "xtest_injector.h"

namespace x11_test {
namespace {

constexpr char kProfile[] = R"ini([MODIFIERS]
LWin = int 0
[PLUGINS]
Record = "chdl_record,Record"
[KEYS]
LWin&d = "Record('desk')"
VolumeUp = "Record('up')"
)ini";

// X key codes are the Linux codes plus 8.
constexpr uint8_t kSuperL = 133;
constexpr uint8_t kD = 40;
constexpr uint8_t kVolumeUp = 123;
constexpr uint8_t kF13 = 191;

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class KeysTool : public X11Test {};

TEST_F(KeysTool, ShowsTheKeysOfTheDisplay) {
  test_support::TempDir dir("chordlet-keys");
  { std::ofstream(dir.file("profile.txt")) << kProfile; }
  const std::string load = std::string(CHORDLET_BIN_DIR) + "/prfedit load " + dir.file("chordlet.ini") + " " +
                           dir.file("profile.txt");
  ASSERT_EQ(std::system(load.c_str()), 0);
  SpawnOptions options;
  options.env = session().environment();
  options.env["OS2_DESKTOP"] = "x11";
  options.env["LIBPATH"] = CHORDLET_TEST_LIBPATH;
  options.env["XDG_RUNTIME_DIR"] = dir.path().string();
  options.working_dir = dir.path().string();
  options.stdout_file = dir.file("stdout.txt");
  options.stderr_file = dir.file("stderr.txt");
  ChildProcess keys({std::string(CHORDLET_BIN_DIR) + "/chordlet-keys"}, options);
  ASSERT_TRUE(wait_for([&] { return read_text(dir.file("stderr.txt")).find("press keys") != std::string::npos; }))
      << read_text(dir.file("stderr.txt"));
  XTestInjector injector(display());
  injector.press(kSuperL);
  injector.tap(kD);
  injector.release(kSuperL);
  injector.tap(kVolumeUp);
  injector.tap(kF13);
  const std::string lines[] = {
      "press   LWin             126   held LWin\n",
      "press   d                32    held LWin -> KEYS/LWin&d = \"Record('desk')\"\n",
      "press   VolumeUp         115   held - -> KEYS/VolumeUp = \"Record('up')\"\n",
      "press   F13              183   held -\n",
  };
  ASSERT_TRUE(wait_for([&] { return read_text(dir.file("stdout.txt")).find(lines[3]) != std::string::npos; }))
      << read_text(dir.file("stdout.txt")) << read_text(dir.file("stderr.txt"));
  const std::string out = read_text(dir.file("stdout.txt"));
  for (const std::string& line : lines) EXPECT_NE(out.find(line), std::string::npos) << line << out;
  EXPECT_EQ(keys.stop(SIGTERM), 0);
}

}  // namespace
}  // namespace x11_test
