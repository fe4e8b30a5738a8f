// DosGetResource, DosQueryResourceSize and DosFreeResource, on a module and
// on the running program; the bytes are those of the embedded files exactly.
#include <os2/dos.h>

#include <string>

#include "test_support.h"

namespace {

using dos_test::read_file;
using dos_test::ScopedEnv;

constexpr ULONG kUserType = 100;

std::string source_file(const std::string& relative) {
  return read_file(std::string(CHORDLET_SOURCE_DIR) + "/" + relative);
}

std::string resource_bytes(HMODULE module, ULONG type, ULONG id) {
  ULONG size = 0xdeadbeef;
  EXPECT_EQ(DosQueryResourceSize(module, type, id, &size), NO_ERROR);
  PVOID data = nullptr;
  EXPECT_EQ(DosGetResource(module, type, id, &data), NO_ERROR);
  if (data == nullptr) return "<no data>";
  std::string bytes(static_cast<const char*>(data), size);
  EXPECT_EQ(DosFreeResource(data), NO_ERROR);
  return bytes;
}

class ModuleResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char fail[64] = {};
    ASSERT_EQ(DosLoadModule(fail, sizeof fail, "chdl_record", &m_module), NO_ERROR) << fail;
  }
  void TearDown() override { EXPECT_EQ(DosFreeModule(m_module), NO_ERROR); }

  ScopedEnv m_libpath{"LIBPATH", std::string(CHORDLET_TEST_LIBPATH)};
  HMODULE m_module = NULLHANDLE;
};

TEST_F(ModuleResourcesTest, UserResourceHoldsTheFileBytes) {
  EXPECT_EQ(resource_bytes(m_module, kUserType, 1), source_file("tests/fixtures/res/record.txt"));
}

TEST_F(ModuleResourcesTest, MissingResourcesAndBadArguments) {
  struct Case {
    HMODULE module;
    ULONG type;
    ULONG id;
    APIRET error;
  };
  const HMODULE module = m_module;
  for (const Case& c : {Case{module, kUserType, 2, ERROR_RESOURCE_NOT_FOUND},
                        Case{module, kUserType + 1, 1, ERROR_RESOURCE_NOT_FOUND},
                        Case{module, RT_POINTER, 1, ERROR_RESOURCE_NOT_FOUND},
                        Case{0x7ffffff0, kUserType, 1, ERROR_INVALID_HANDLE}}) {
    PVOID data = reinterpret_cast<PVOID>(0x1);
    ULONG size = 0xdeadbeef;
    EXPECT_EQ(DosGetResource(c.module, c.type, c.id, &data), c.error) << c.type << "/" << c.id;
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(DosQueryResourceSize(c.module, c.type, c.id, &size), c.error) << c.type << "/" << c.id;
    EXPECT_EQ(size, 0u);
  }
  EXPECT_EQ(DosGetResource(module, kUserType, 1, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosQueryResourceSize(module, kUserType, 1, nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(ModuleResourcesTest, FreeResourceAcceptsOnlyWhatWasHandedOut) {
  PVOID first = nullptr;
  PVOID second = nullptr;
  ASSERT_EQ(DosGetResource(m_module, kUserType, 1, &first), NO_ERROR);
  ASSERT_EQ(DosGetResource(m_module, kUserType, 1, &second), NO_ERROR);
  EXPECT_EQ(first, second);
  EXPECT_EQ(DosFreeResource(first), NO_ERROR);
  EXPECT_EQ(DosFreeResource(second), NO_ERROR);
  EXPECT_EQ(DosFreeResource(first), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosFreeResource(nullptr), ERROR_INVALID_PARAMETER);
  int not_a_resource = 0;
  EXPECT_EQ(DosFreeResource(&not_a_resource), ERROR_INVALID_PARAMETER);
}

TEST(ModuleResources, DependencysResourcesAreNotTheModules) {
  // chdl_noexports has no resource table; its dependency libchdl_tabled has.
  ScopedEnv libpath("LIBPATH", std::string(CHORDLET_TEST_LIBPATH));
  HMODULE module = NULLHANDLE;
  ASSERT_EQ(DosLoadModule(nullptr, 0, "chdl_noexports", &module), NO_ERROR);
  PVOID data = nullptr;
  EXPECT_EQ(DosGetResource(module, kUserType, 1, &data), ERROR_RESOURCE_NOT_FOUND);
  EXPECT_EQ(DosFreeModule(module), NO_ERROR);
}

// The test program embeds these files (see CMakeLists.txt): binary bytes,
// CR LF line ends and an empty file must come out exactly as they are.
struct ProgramResource {
  ULONG type;
  ULONG id;
  const char* file;
};

class ProgramResourcesTest : public ::testing::TestWithParam<ProgramResource> {};

TEST_P(ProgramResourcesTest, NullHandleMeansTheProgram) {
  const ProgramResource& r = GetParam();
  std::string expected = source_file(std::string("tests/dos/res/") + r.file);
  EXPECT_EQ(resource_bytes(NULLHANDLE, r.type, r.id), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ProgramResourcesTest,
                         ::testing::Values(ProgramResource{kUserType, 1, "binary.bin"},
                                           ProgramResource{kUserType, 2, "crlf.txt"},
                                           ProgramResource{RT_STRING, 7, "empty.txt"}),
                         [](const ::testing::TestParamInfo<ProgramResource>& info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

TEST(ProgramResources, EmbeddedFilesAreAsExpected) {
  // Guards the fixtures themselves: a checkout that converted line ends
  // would make the comparisons above prove nothing.
  std::string crlf = source_file("tests/dos/res/crlf.txt");
  EXPECT_NE(crlf.find("\r\n"), std::string::npos);
  std::string binary = source_file("tests/dos/res/binary.bin");
  ASSERT_GE(binary.size(), 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(static_cast<unsigned char>(binary[i]), i);
  EXPECT_TRUE(source_file("tests/dos/res/empty.txt").empty());
}

TEST(ProgramResources, EmptyResourceHasAPointerAndSizeZero) {
  PVOID data = nullptr;
  ULONG size = 0xdeadbeef;
  ASSERT_EQ(DosGetResource(NULLHANDLE, RT_STRING, 7, &data), NO_ERROR);
  EXPECT_NE(data, nullptr);
  EXPECT_EQ(DosQueryResourceSize(NULLHANDLE, RT_STRING, 7, &size), NO_ERROR);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(DosFreeResource(data), NO_ERROR);
  EXPECT_EQ(DosGetResource(NULLHANDLE, kUserType, 99, &data), ERROR_RESOURCE_NOT_FOUND);
}

}  // namespace
