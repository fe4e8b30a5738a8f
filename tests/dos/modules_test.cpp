// DosLoadModule, DosQueryProcAddr and DosFreeModule: search order, name
// mapping, reference counting, binding only through the export table, and
// the codes and fail names of every failure.
#include <os2/dos.h>

#include <dlfcn.h>

#include <chdl/chdl.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using dos_test::bin_path;
using dos_test::test_module_path;
using dos_test::read_file;
using dos_test::ScopedEnv;
using dos_test::TempDir;

constexpr HMODULE kSentinelHandle = 0xdeadbeef;

std::string tests_dir() {
  char buffer[4096] = {};
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string exe(buffer, length > 0 ? static_cast<size_t>(length) : 0);
  return exe.substr(0, exe.rfind('/'));
}

void copy_module(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// Loads and expects success; returns the handle.
HMODULE load(const std::string& name) {
  HMODULE handle = kSentinelHandle;
  char fail[64] = "untouched";
  EXPECT_EQ(DosLoadModule(fail, sizeof fail, name.c_str(), &handle), NO_ERROR) << name << " failed at " << fail;
  EXPECT_STREQ(fail, "untouched");
  return handle;
}

bool exports(HMODULE handle, const char* name) {
  PFN function = nullptr;
  return DosQueryProcAddr(handle, 0, name, &function) == NO_ERROR && function != nullptr;
}

bool still_mapped(const std::string& path) {
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return false;
  ::dlclose(library);
  return true;
}

class ModulesTest : public ::testing::Test {
 protected:
  ScopedEnv m_libpath{"LIBPATH", std::string(CHORDLET_BIN_DIR)};
};

TEST_F(ModulesTest, NameSpellingsReachOneModule) {
  const std::vector<std::string> spellings = {
      "chdl_record",         "CHDL_RECORD",     "chdl_record.dll", "CHDL_RECORD.DLL", "Chdl_Record.Dll",
      "chdl_record.so",      "CHDL_RECORD.SO",  test_module_path("chdl_record.so"), test_module_path("CHDL_RECORD.DLL"),
      test_module_path("chdl_record"),
  };
  HMODULE first = load(spellings.front());
  ASSERT_NE(first, NULLHANDLE);
  for (const std::string& name : spellings) {
    EXPECT_EQ(load(name), first) << name;
  }
  for (size_t i = 0; i < spellings.size() + 1; ++i) EXPECT_EQ(DosFreeModule(first), NO_ERROR);
  EXPECT_EQ(DosFreeModule(first), ERROR_INVALID_HANDLE);
}

TEST_F(ModulesTest, FileNamesMatchWithoutLetterCase) {
  TempDir dir;
  copy_module(test_module_path("chdl_record.so"), dir / "MixedCase_Mod.SO");
  ScopedEnv libpath("LIBPATH", dir.path().string());
  for (const char* name : {"mixedcase_mod", "MIXEDCASE_MOD.DLL", "MixedCase_Mod.so"}) {
    HMODULE handle = load(name);
    EXPECT_TRUE(exports(handle, "Record")) << name;
    EXPECT_EQ(DosFreeModule(handle), NO_ERROR);
  }
}

TEST_F(ModulesTest, LibpathComesBeforeTheExecutablesFolder) {
  // chdl_exedir.so lives next to this program and exports "ExeDir"; a copy of
  // chdl_record under the same name in a LIBPATH folder must win.
  ASSERT_TRUE(std::filesystem::exists(tests_dir() + "/chdl_exedir.so"));
  TempDir dir;
  copy_module(test_module_path("chdl_record.so"), dir / "chdl_exedir.so");
  {
    ScopedEnv libpath("LIBPATH", "::" + dir.path().string() + ":/nonexistent");
    HMODULE handle = load("chdl_exedir");
    EXPECT_TRUE(exports(handle, "Record"));
    EXPECT_FALSE(exports(handle, "ExeDir"));
    EXPECT_EQ(DosFreeModule(handle), NO_ERROR);
  }
  {
    ScopedEnv libpath("LIBPATH", std::nullopt);
    HMODULE handle = load("chdl_exedir");
    EXPECT_TRUE(exports(handle, "ExeDir"));
    EXPECT_FALSE(exports(handle, "Record"));
    EXPECT_EQ(DosFreeModule(handle), NO_ERROR);
  }
}

TEST_F(ModulesTest, FirstLibpathEntryWins) {
  TempDir first;
  TempDir second;
  copy_module(test_module_path("chdl_record.so"), first / "chdl_order.so");
  copy_module(tests_dir() + "/chdl_exedir.so", second / "chdl_order.so");
  ScopedEnv libpath("LIBPATH", first.path().string() + ":" + second.path().string());
  HMODULE handle = load("chdl_order");
  EXPECT_TRUE(exports(handle, "Record"));
  EXPECT_EQ(DosFreeModule(handle), NO_ERROR);
}

TEST_F(ModulesTest, LoadingTwiceSharesOneHandleUntilTheLastFree) {
  const std::string path = test_module_path("chdl_record.so");
  ASSERT_FALSE(still_mapped(path)) << "an earlier test left chdl_record loaded";
  HMODULE handle = load("chdl_record");
  EXPECT_EQ(load(path), handle);

  EXPECT_EQ(DosFreeModule(handle), NO_ERROR);
  EXPECT_TRUE(exports(handle, "Record"));
  EXPECT_TRUE(still_mapped(path));

  EXPECT_EQ(DosFreeModule(handle), NO_ERROR);
  EXPECT_FALSE(still_mapped(path));
  PFN function = reinterpret_cast<PFN>(0x1);
  EXPECT_EQ(DosQueryProcAddr(handle, 0, "Record", &function), ERROR_INVALID_HANDLE);
  EXPECT_EQ(function, nullptr);
  EXPECT_EQ(DosFreeModule(handle), ERROR_INVALID_HANDLE);

  // A new load gets a new handle: the stale one never names another module.
  HMODULE again = load("chdl_record");
  EXPECT_NE(again, handle);
  EXPECT_EQ(DosQueryProcAddr(handle, 1, nullptr, &function), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosFreeModule(again), NO_ERROR);
}

TEST_F(ModulesTest, UnknownHandlesAreRefused) {
  PFN function = nullptr;
  for (HMODULE handle : {HMODULE{NULLHANDLE}, HMODULE{0x7fffffff}, kSentinelHandle}) {
    EXPECT_EQ(DosQueryProcAddr(handle, 1, nullptr, &function), ERROR_INVALID_HANDLE) << handle;
    EXPECT_EQ(DosFreeModule(handle), ERROR_INVALID_HANDLE) << handle;
  }
}

struct LoadFailureCase {
  const char* label;
  std::string name;
  APIRET error;
  std::string fail_name;
};

class LoadFailureTest : public ModulesTest, public ::testing::WithParamInterface<LoadFailureCase> {};

TEST_P(LoadFailureTest, ReportsCodeAndFailingObject) {
  const LoadFailureCase& c = GetParam();
  HMODULE handle = kSentinelHandle;
  char fail[256];
  std::memset(fail, 'x', sizeof fail);
  EXPECT_EQ(DosLoadModule(fail, sizeof fail, c.name.c_str(), &handle), c.error);
  EXPECT_EQ(handle, NULLHANDLE);
  EXPECT_EQ(std::string(fail), c.fail_name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFailureTest,
    ::testing::Values(
        LoadFailureCase{"bare_name_missing", "no_such_module", ERROR_FILE_NOT_FOUND, "no_such_module"},
        LoadFailureCase{"dll_name_missing", "NO_SUCH.DLL", ERROR_FILE_NOT_FOUND, "NO_SUCH.DLL"},
        LoadFailureCase{"path_missing", bin_path("no_such_module.dll"), ERROR_FILE_NOT_FOUND,
                        bin_path("no_such_module.dll")},
        LoadFailureCase{"folder_missing", "/no/such/folder/chdl_record", ERROR_PATH_NOT_FOUND,
                        "/no/such/folder/chdl_record"},
        LoadFailureCase{"empty_name", "", ERROR_INVALID_NAME, ""},
        LoadFailureCase{"trailing_slash", std::string(CHORDLET_BIN_DIR) + "/", ERROR_INVALID_NAME,
                        std::string(CHORDLET_BIN_DIR) + "/"},
        LoadFailureCase{"too_long", std::string(300, 'm'), ERROR_FILENAME_EXCED_RANGE, std::string(255, 'm')},
        LoadFailureCase{"dependency_missing", "chdl_needsgone", ERROR_FILE_NOT_FOUND, "libchdl_gone.so"},
        LoadFailureCase{"unresolved_symbol", "chdl_badimport", ERROR_PROC_NOT_FOUND, "chdl_badimport"}),
    [](const ::testing::TestParamInfo<LoadFailureCase>& info) { return info.param.label; });

TEST_F(ModulesTest, FileThatIsNoLibraryIsABadFormat) {
  TempDir dir;
  dos_test::write_file(dir.path() / "junk.so", "this is not a shared object\n");
  dos_test::write_file(dir.path() / "empty.so", "");
  for (const char* file : {"junk.so", "empty.so"}) {
    HMODULE handle = kSentinelHandle;
    char fail[256] = {};
    const std::string path = dir / file;
    EXPECT_EQ(DosLoadModule(fail, sizeof fail, path.c_str(), &handle), ERROR_BAD_EXE_FORMAT) << file;
    EXPECT_EQ(std::string(fail), path);
    EXPECT_EQ(handle, NULLHANDLE);
  }
}

TEST_F(ModulesTest, FailNameIsCutToTheBufferAndAlwaysTerminated) {
  struct Case {
    ULONG size;
    std::string expected;
  };
  for (const Case& c : {Case{1, ""}, Case{5, "miss"}, Case{13, "missing_modu"}, Case{14, "missing_modul"},
                        Case{15, "missing_module"}, Case{200, "missing_module"}}) {
    char fail[256];
    std::memset(fail, 'x', sizeof fail);
    HMODULE handle = kSentinelHandle;
    EXPECT_EQ(DosLoadModule(fail, c.size, "missing_module", &handle), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(std::string(fail), c.expected) << c.size;
    EXPECT_EQ(fail[c.size], 'x') << "wrote past the buffer of " << c.size;
  }
  char untouched[4] = "abc";
  HMODULE handle = kSentinelHandle;
  EXPECT_EQ(DosLoadModule(untouched, 0, "missing_module", &handle), ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(untouched, "abc");
  EXPECT_EQ(DosLoadModule(nullptr, 100, "missing_module", &handle), ERROR_FILE_NOT_FOUND);
}

TEST_F(ModulesTest, ParametersAreChecked) {
  EXPECT_EQ(DosLoadModule(nullptr, 0, "chdl_record", nullptr), ERROR_INVALID_PARAMETER);
  HMODULE handle = kSentinelHandle;
  EXPECT_EQ(DosLoadModule(nullptr, 0, nullptr, &handle), ERROR_INVALID_NAME);
  EXPECT_EQ(handle, NULLHANDLE);
  handle = load("chdl_record");
  EXPECT_EQ(DosQueryProcAddr(handle, 1, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(DosFreeModule(handle), NO_ERROR);
}

// ---------------------------------------------------------------- binding

struct ProcCase {
  const char* label;
  ULONG ordinal;
  const char* name;
  APIRET error;
  const char* recorded_entry;  // the first field of the line the call writes
};

class ProcAddrTest : public ModulesTest, public ::testing::WithParamInterface<ProcCase> {
 protected:
  void SetUp() override { m_handle = load("chdl_record"); }
  void TearDown() override { EXPECT_EQ(DosFreeModule(m_handle), NO_ERROR); }
  HMODULE m_handle = NULLHANDLE;
  TempDir m_dir;
};

TEST_P(ProcAddrTest, ResolvesOnlyThroughTheExportTable) {
  const ProcCase& c = GetParam();
  PFN function = reinterpret_cast<PFN>(0x1);
  ASSERT_EQ(DosQueryProcAddr(m_handle, c.ordinal, c.name, &function), c.error);
  if (c.error != NO_ERROR) {
    EXPECT_EQ(function, nullptr);
    return;
  }
  ASSERT_NE(function, nullptr);
  const std::string record = m_dir / "record.txt";
  ScopedEnv record_file("CHDL_RECORD_FILE", record);
  char arg[] = "0";
  char* argv[] = {arg, nullptr};
  reinterpret_cast<CHDL_ACTION>(reinterpret_cast<void*>(function))(1, argv);
  std::string line = read_file(record);
  EXPECT_EQ(line.substr(0, line.find('\t')), c.recorded_entry);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcAddrTest,
    ::testing::Values(ProcCase{"name_Record", 0, "Record", NO_ERROR, "Record"},
                      ProcCase{"name_Slow", 0, "Slow", NO_ERROR, "Slow:begin"},
                      ProcCase{"name_Third", 0, "Third", NO_ERROR, "Third"},
                      ProcCase{"name_3a", 0, "3a", NO_ERROR, "3a"},
                      ProcCase{"name_minus3", 0, "-3", NO_ERROR, "-3"},
                      ProcCase{"name_0", 0, "0", NO_ERROR, "0"},
                      ProcCase{"ordinal_1", 1, nullptr, NO_ERROR, "Record"},
                      ProcCase{"ordinal_3", 3, nullptr, NO_ERROR, "Third"},
                      ProcCase{"ordinal_4", 4, nullptr, NO_ERROR, "3a"},
                      ProcCase{"ordinal_6", 6, nullptr, NO_ERROR, "0"},
                      ProcCase{"ordinal_wins_over_name", 2, "Record", NO_ERROR, "Slow:begin"},
                      ProcCase{"ordinal_wins_over_bad_name", 3, "printf", NO_ERROR, "Third"},
                      ProcCase{"name_case_matters", 0, "record", ERROR_PROC_NOT_FOUND, ""},
                      ProcCase{"printf", 0, "printf", ERROR_PROC_NOT_FOUND, ""},
                      ProcCase{"dlopen", 0, "dlopen", ERROR_PROC_NOT_FOUND, ""},
                      ProcCase{"table_symbol", 0, "os2QueryExportTable", ERROR_PROC_NOT_FOUND, ""},
                      ProcCase{"DosLoadModule", 0, "DosLoadModule", ERROR_PROC_NOT_FOUND, ""},
                      ProcCase{"empty_name", 0, "", ERROR_PROC_NOT_FOUND, ""},
                      ProcCase{"no_name_no_ordinal", 0, nullptr, ERROR_INVALID_NAME, ""},
                      ProcCase{"unknown_ordinal", 7, nullptr, ERROR_INVALID_ORDINAL, ""},
                      ProcCase{"unknown_ordinal_with_good_name", 7, "Record", ERROR_INVALID_ORDINAL, ""},
                      ProcCase{"highest_ordinal", 65533, nullptr, ERROR_INVALID_ORDINAL, ""},
                      ProcCase{"ordinal_out_of_range", 65534, nullptr, ERROR_INVALID_ORDINAL, ""},
                      ProcCase{"ordinal_max", 0xffffffff, nullptr, ERROR_INVALID_ORDINAL, ""}),
    [](const ::testing::TestParamInfo<ProcCase>& info) { return info.param.label; });

TEST_F(ModulesTest, ModuleWithoutExportTableCannotBeBound) {
  // chdl_noexports exports the symbol Record and depends on libchdl_tabled,
  // which has a table naming TabledEntry and Record; none of it is reachable.
  HMODULE handle = load("chdl_noexports");
  PFN function = nullptr;
  for (const char* name : {"Record", "TabledEntry", "os2QueryExportTable"}) {
    EXPECT_EQ(DosQueryProcAddr(handle, 0, name, &function), ERROR_PROC_NOT_FOUND) << name;
  }
  EXPECT_EQ(DosQueryProcAddr(handle, 1, nullptr, &function), ERROR_INVALID_ORDINAL);
  EXPECT_EQ(DosQueryProcAddr(handle, 2, nullptr, &function), ERROR_INVALID_ORDINAL);
  EXPECT_EQ(DosFreeModule(handle), NO_ERROR);

  // The dependency's own table is sound: loaded itself, it binds.
  HMODULE tabled = load("libchdl_tabled");
  EXPECT_TRUE(exports(tabled, "TabledEntry"));
  EXPECT_EQ(DosFreeModule(tabled), NO_ERROR);
}

}  // namespace
