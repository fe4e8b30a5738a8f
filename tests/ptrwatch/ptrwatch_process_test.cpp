// ptrwatch as a process: the WarpCenter report on standard output and a
// clean end on SIGTERM.
#include <gtest/gtest.h>

#include "process_support.h"

namespace {

using namespace probe_test;

TEST(PtrwatchProcess, ReportsMissingWarpCenterAndEndsCleanlyOnSigterm) {
  Child child("ptrwatch", {});
  // The report is flushed at once, while the program keeps running.
  EXPECT_EQ(child.wait_for_output_line(30s), "WarpCenter not found\n") << child.err();

  child.signal(SIGTERM);
  const auto code = child.wait(30s);
  ASSERT_TRUE(code.has_value()) << "ptrwatch ignored SIGTERM";
  EXPECT_EQ(*code, 0) << child.err();
  EXPECT_EQ(child.out(), "WarpCenter not found\n");
  EXPECT_TRUE(child.boxes().empty());
  EXPECT_TRUE(child.beeps().empty());
}

}  // namespace
