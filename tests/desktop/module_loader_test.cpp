// Loading desktop modules: each way a module can be missing or wrong gives
// one line naming what is wrong, and a good module is opened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/desktop_module_loader.h"

namespace {

namespace fs = std::filesystem;

struct LoadCase {
  const char* name;         // the desktop asked for
  const char* error_start;  // the one line, up to what varies (paths, the loader's words)
  const char* error_part;   // and a part of it that must be there
};

class ModuleLoader : public testing::TestWithParam<LoadCase> {
 protected:
  void SetUp() override {
    m_scratch = fs::temp_directory_path() / ("module_loader_test." + std::to_string(::getpid()));
    fs::create_directories(m_scratch);
    // A file with a module's name that is no library at all.
    std::ofstream(m_scratch / "os2desktop-garbage.so") << "not an ELF file\n";
  }
  void TearDown() override { fs::remove_all(m_scratch); }

  // The scratch folder first (empty of real modules), then the fixtures.
  std::vector<std::string> folders() const { return {m_scratch.string(), FAKE_DESKTOP_DIR}; }

  fs::path m_scratch;
};

TEST_P(ModuleLoader, SaysWhatIsWrongInOneLine) {
  const LoadCase& c = GetParam();
  std::string error;
  EXPECT_EQ(os2::desktop::open_desktop_module(c.name, folders(), error), nullptr);
  EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << error;
  EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleLoader,
    testing::Values(
        LoadCase{"good", "fake desktop: opened", "opened"},
        LoadCase{"absent", "absent desktop: module os2desktop-absent.so not found (looked in ", FAKE_DESKTOP_DIR},
        LoadCase{"garbage", "garbage desktop: cannot load ", "os2desktop-garbage.so: "},
        LoadCase{"noentry", "noentry desktop: ", "is not a desktop module (no entry point os2_desktop_module)"},
        LoadCase{"oldversion", "oldversion desktop: ", "was built for desktop module version"}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// The first folder that has the module wins; folders without it are passed.
TEST(ModuleLoaderOrder, TakesTheFirstFolderThatHasTheModule) {
  std::string error;
  EXPECT_EQ(os2::desktop::open_desktop_module("good", {"/nonexistent", "", FAKE_DESKTOP_DIR}, error), nullptr);
  EXPECT_EQ(error, "fake desktop: opened");
}

}  // namespace
