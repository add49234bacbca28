// What the in-memory platform keeps call by call is bounded: a program that
// loops for ever fails its test at once, saying what ran away, instead of
// filling the machine.
#include "FakeTest.h"

#include <functional>
#include <stdexcept>

namespace {

struct RunawayCase {
    const char* label;
    bool keepLog;
    std::function<void()> call;  // one turn of the loop
    std::string named;           // what the failure says ran away
};

class Runaway : public FakeTest, public ::testing::WithParamInterface<RunawayCase> {};

TEST_P(Runaway, FailsAtTheBoundNamingWhatRanAway) {
    const RunawayCase& c = GetParam();
    fake::KeepLog(c.keepLog);
    std::string said;
    long turns = 0;
    try {
        for (; turns < 100000000; ++turns) c.call();
    } catch (const std::length_error& error) {
        said = error.what();
    }
    EXPECT_THAT(said, ::testing::HasSubstr(c.named + " ran away")) << "after " << turns << " turns";
    EXPECT_GT(turns, 10000) << "far above what a test keeps";
    // Nothing more is kept until the machine is reset.
    const std::size_t kept = fake::Events().size();
    c.call();
    EXPECT_EQ(fake::Events().size(), kept);
    fake::Reset();
    platform::FolderExists("C:\\x");
    EXPECT_THAT(fake::Log("folder-exists"), ::testing::ElementsAre("C:\\x"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Runaway,
    ::testing::Values(
        RunawayCase{"the log", true, [] { platform::FolderExists("C:\\Users\\Ann\\AppData\\Roaming\\Trovamix"); },
                    "the event log"},
        RunawayCase{"the shell's owners with the log off", false,
                    [] { platform::AppDataFolderFromShell(fake::ApplicationHandle()); }, "the shell's owner windows"},
        RunawayCase{"the close requests with the log off", false,
                    [] { platform::CloseWindowsAndWait({nullptr}, 0); }, "the close requests"}),
    LabelName());

}  // namespace
