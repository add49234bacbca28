// How the program ends: Exit, the close box's command, Alt+F4, a request
// twice, a click queued behind the close, the end of the logon, and two
// copies that do not disturb each other.
#include "E2E.h"

namespace e2e {
namespace {

using Lifecycle = E2E;

// Ends with code 0 within the bound, and no message box on the way.
void ExpectQuietEnd(Program& program, const char* how, DWORD boundMs = 10000) {
    const bool boxSeen = program.BoxSeenWhileEnding(boundMs);
    const auto code = program.Finish(1);
    ASSERT_TRUE(code) << how << ": the program ends";
    EXPECT_EQ(0u, *code) << how << ": the exit code";
    EXPECT_FALSE(boxSeen) << how << ": no message box";
}

TEST_F(Lifecycle, ExitButton) {
    Program program(MakeCd().exe);
    program.ClickOn(program.exitButton);
    ExpectQuietEnd(program, "Exit");
}

TEST_F(Lifecycle, CloseBySysCommand) {
    Program program(MakeCd().exe);
    PostMessageW(program.window, WM_SYSCOMMAND, SC_CLOSE, 0);
    ExpectQuietEnd(program, "WM_SYSCOMMAND SC_CLOSE");
}

TEST_F(Lifecycle, CloseByAltF4) {
    Program program(MakeCd().exe);
    program.TypeAltF4();
    ExpectQuietEnd(program, "Alt+F4");
}

TEST_F(Lifecycle, CloseTwice) {
    const Cd cd = MakeCd();
    {
        Program program(cd.exe);
        program.DoubleClickOn(program.exitButton);
        ExpectQuietEnd(program, "a double click on Exit");
    }
    {
        Program program(cd.exe);
        PostMessageW(program.window, WM_CLOSE, 0, 0);
        PostMessageW(program.window, WM_CLOSE, 0, 0);
        ExpectQuietEnd(program, "two WM_CLOSE");
    }
}

// A click another program posts behind the close request is still
// delivered before the window goes: the quit only ends the loop once the
// queue is drained.
TEST_F(Lifecycle, CloseThenQueuedClick) {
    const Cd cd = MakeCd();
    const std::string data = FreshDataFolder();
    MakeFile(data + "\\queued.txt", "q");
    Program program(cd.exe);
    // Both are queued while the program's thread is held: otherwise it may
    // take the close, and the quit behind it, before the click arrives.
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(program.window, nullptr));
    ASSERT_NE(nullptr, thread) << "the program's thread can be held";
    SuspendThread(thread);
    PostMessageW(program.window, WM_CLOSE, 0, 0);
    Program::PostClick(program.uninstallButton);
    ResumeThread(thread);
    CloseHandle(thread);
    const auto code = program.Finish(15000);
    ASSERT_TRUE(code) << "the program ends after WM_CLOSE and a click on \"Uninstall\"";
    EXPECT_EQ(0u, *code);
    EXPECT_FALSE(Exists(data)) << "the queued click ran the uninstall";
}

TEST_F(Lifecycle, EndSession) {
    Program program(MakeCd().exe);
    // wParam FALSE: the logon does not end; nothing happens.
    SendNotifyMessageW(program.window, WM_ENDSESSION, FALSE, 0);
    const auto why = NotAsItWas(program);
    EXPECT_FALSE(why) << "WM_ENDSESSION FALSE: the program stays up as it was: " << why.value_or("");
    SendNotifyMessageW(program.window, WM_ENDSESSION, TRUE, 0);
    ExpectQuietEnd(program, "WM_ENDSESSION TRUE", 5000);
}

TEST_F(Lifecycle, TwoCopies) {
    const Cd cd = MakeCd();
    Program first(cd.exe);
    Program second(cd.exe);
    EXPECT_NE(first.window, second.window) << "two windows";
    EXPECT_NE(first.Id(), second.Id()) << "two processes";
    first.ClickOn(first.exitButton);
    ExpectQuietEnd(first, "the first copy's Exit");
    const auto why = NotAsItWas(second);
    EXPECT_FALSE(why) << "the second copy stays up after the first ended: " << why.value_or("");
    ExpectExit(second);
}

}  // namespace
}  // namespace e2e
