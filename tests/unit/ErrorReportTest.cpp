// The two-line text of the last-resort error report.
#include "common/Exceptions.h"

#include <gtest/gtest.h>

namespace {

struct ReportCase {
    std::string className;
    std::string module;
    unsigned long long offset;
    std::string message;
    std::string expected;
};

class ErrorReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ErrorReport, Text) {
    const ReportCase& c = GetParam();
    EXPECT_EQ(FormatErrorReport(c.className, c.module, c.offset, c.message), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorReport,
    ::testing::Values(
        ReportCase{"EInOutError", "Uninstall.exe", 0x1A2B, "File not found",
                   "Exception EInOutError in module Uninstall.exe at 00001A2B.\nFile not found."},
        ReportCase{"ERegistryException", "Uninstall.exe", 0xABCDEF, "Invalid data type for 'AppData'",
                   "Exception ERegistryException in module Uninstall.exe at 00ABCDEF.\n"
                   "Invalid data type for 'AppData'."},
        ReportCase{"EOutOfMemory", "Uninstall.exe", 0xFFFFFFFF, "Already stopped.",
                   "Exception EOutOfMemory in module Uninstall.exe at FFFFFFFF.\nAlready stopped."},
        ReportCase{"Exception", "Uninstall.exe", 0, "", "Exception Exception in module Uninstall.exe at 00000000.\n"},
        ReportCase{"EAccessViolation", "kernel32.dll", 0xdeadbeefULL, "Wait...",
                   "Exception EAccessViolation in module kernel32.dll at DEADBEEF.\nWait..."},
        ReportCase{"EInOutError", "Uninstall.exe", 0x10, "I/O error 32 ",
                   "Exception EInOutError in module Uninstall.exe at 00000010.\nI/O error 32 ."}));

TEST(ErrorObjects, CarryClassNameAndMessage) {
    const EInOutError io(5);
    EXPECT_EQ(io.ClassName(), "EInOutError");
    EXPECT_EQ(io.Message(), "File access denied");
    EXPECT_STREQ(io.what(), "File access denied");
    const ERegistryException registry("Failed to get data for 'AppData'");
    EXPECT_EQ(registry.ClassName(), "ERegistryException");
    EXPECT_EQ(registry.Message(), "Failed to get data for 'AppData'");
    EXPECT_NE(io.Address(), nullptr);
}

}  // namespace
