// The end-to-end test program's entry and shared fixture.
//
//   e2e_tests.exe --exe PATH --shipped PATH [--area NAME] [--shots FOLDER] [gtest flags]
//
// --area runs the cases written in <NAME>Test.cpp, whatever their suite.
// A case's first failure saves a picture of the screen as it is then,
// cropped to the windows on it, in FOLDER (default C:\trovamix-e2e\shots),
// named after the case, and names it in the output after the failure.
#include "E2E.h"

#include "Screenshot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace e2e {

namespace {
// Filled by main from --exe and --shipped before the cases run. main leaves early if either path
// is empty or does not exist, so a case can use both without checking them again.
std::string g_exe;
std::string g_shipped;
}  // namespace

const std::string& ExeUnderTest() { return g_exe; }
const std::string& ShippedExe() { return g_shipped; }

// A fatal failure here makes gtest skip the case's body, but TearDown still runs.
void E2E::SetUp() {
    const std::string appData = AppDataFolder();
    ASSERT_TRUE(!appData.empty() && IsFolder(appData)) << "the prefix has no application-data folder: "
                                                       << Quote(appData);
    Note("data folder " + DataFolder());
}

// Runs after failed cases too, so what one case left in the data folder does not reach the next.
void E2E::TearDown() { RemoveTree(DataFolder()); }

std::string E2E::CaseFolder() const {
    // gtest gives null here when no case is running, so CaseFolder can only be called from within
    // a case or its fixture.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    // Without this, the slashes would reach the path. "Cases/Suite.Test/Row" becomes the single
    // folder name "Cases.Suite.Test.Row".
    std::replace(name.begin(), name.end(), '/', '.');  // a table's rows are "Cases/Suite.Test/Row"
    return SystemDrive() + "trovamix-e2e\\" + name;
}

Cd E2E::MakeCd(const CdOptions& options) { return LayOutCd(CaseFolder() + "\\cd", ExeUnderTest(), options); }

// Takes one program from start to exit: trigger the uninstall, run the optional steps, wait for
// the box, let atBox judge it, click OK, then Exit. If no box comes, the ASSERT leaves at once, so
// neither atBox nor the exit check runs.
void E2E::UninstallOnce(const Cd& cd, const std::function<void(Program&, const Box&, ULONGLONG)>& atBox,
                        const RunSteps& steps) {
    Program program(cd.exe, Program::kStartBoundMs, steps.currentFolder);
    // Taken before the click or steps.start, so the time handed to atBox also covers whatever
    // steps.meanwhile does.
    const ULONGLONG started = Now();
    if (steps.start) steps.start(program);
    else program.ClickOn(program.uninstallButton);
    if (steps.meanwhile) steps.meanwhile(program);
    const auto box = program.WaitBox(steps.boxBoundMs);
    ASSERT_TRUE(box) << Format("a message box within %lu ms of the start", steps.boxBoundMs);
    // A fatal assertion inside atBox returns only from atBox. The box is still dismissed and the
    // program's exit still checked.
    atBox(program, *box, Now() - started);
    EXPECT_TRUE(program.Dismiss(*box)) << "the box closes with OK";
    if (steps.afterOk) steps.afterOk(program);
    ExpectExit(program);
}

void ExpectSingleOk(const Box& box) {
    std::string texts;
    for (const auto& text : box.buttonTexts) texts += (texts.empty() ? "" : ", ") + Quote(text);
    EXPECT_TRUE(box.buttonTexts.size() == 1 && box.buttonTexts[0] == "OK") << "a single OK button; found: " << texts;
}

namespace {

// All but the text.
void ExpectResultBoxShape(Program& program, const Box& box) {
    EXPECT_EQ(1, program.VisibleBoxes()) << "one message box";
    EXPECT_EQ("Uninstaller", box.caption) << "the result box's caption";
    ExpectSingleOk(box);
    // A message box disables its owner window while it shows. Having no owner therefore goes
    // together with the check below that the main window stays enabled.
    EXPECT_EQ(nullptr, box.owner) << "the result box has no owner window (GW_OWNER)";
    EXPECT_FALSE(box.iconShown) << "the result box shows no icon (MB_OK)";
    EXPECT_TRUE(IsWindowEnabled(program.window)) << "the main window stays enabled while the result box shows";
}

}  // namespace

void ExpectResultBox(Program& program, const Box& box, const std::string& text) {
    ExpectResultBoxShape(program, box);
    // The comparison uses the wide text, and the narrow text serves only the failure message.
    // Should the two quoted texts look alike in a failure, the difference is in characters the
    // narrow form does not show.
    EXPECT_TRUE(Wide(text) == box.wideText) << "the result box's text\n  expected: " << Quote(text)
                                            << "\n  actual:   " << Quote(box.text);
}

// Takes the box's text apart in order: the opening with the folder, one line for each listed
// entry, a blank line, the advice. "lines" holds the entries allowed to appear, not the ones that
// must, and "total" is how many stayed altogether. With a total of 5 the box has to list 3 entries
// and then "and 2 more".
void ExpectIncompleteBox(Program& program, const Box& box, const std::string& dataFolder,
                         const std::vector<std::string>& lines, std::size_t total, const std::string& advice) {
    ExpectResultBoxShape(program, box);
    const std::string head = boxtext::kIncompleteOpening + dataFolder + "\r\n\r\nWhat stayed:\r\n";
    // Fatal, because the parsing below starts at head.size() and would read nonsense after a
    // different opening.
    ASSERT_EQ(Quote(head), Quote(box.text.substr(0, head.size()))) << "the result box: opening and folder line";
    std::vector<std::string> listed;
    std::size_t at = head.size();
    // Stops at an empty line (end == at) or when no line break is left. "at" then stands on the
    // blank line's own "\r\n", which the last check relies on.
    for (std::size_t end; (end = box.text.find("\r\n", at)) != std::string::npos && end != at; at = end + 2)
        listed.push_back(box.text.substr(at, end - at));
    const std::size_t shown = std::min<std::size_t>(total, 3);
    // The count line is expected only above 3 entries, and is taken off so that the size check
    // sees entries alone. With 3 or fewer, a stray count line stays in the list and fails the
    // checks below. An empty list skips this, as back() needs an element.
    if (total > shown && !listed.empty()) {
        EXPECT_EQ(Format("and %lu more", static_cast<unsigned long>(total - shown)), listed.back())
            << "the result box: the entries not listed are counted";
        listed.pop_back();
    }
    EXPECT_EQ(shown, listed.size()) << "the result box: entries listed";
    std::string all;
    for (const std::string& pattern : lines) all += "\n    " + Quote(pattern);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const std::string& line = listed[i];
        // A pattern ending in '*' matches by its beginning, for entries whose ending can vary:
        // "a.txt*" accepts "a.txt: in use". Other patterns must equal the whole line.
        const bool known = std::any_of(lines.begin(), lines.end(), [&](const std::string& pattern) {
            return line == pattern || (!pattern.empty() && pattern.back() == '*' &&
                                       line.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0);
        });
        EXPECT_TRUE(known) << "the result box lists an entry that stayed, with its reason: " << Quote(line)
                           << "\n  expected one of:" << all;
        // Searches only the lines before this one, so the first of two equal lines passes and the
        // second is reported.
        EXPECT_TRUE(std::find(listed.begin(), listed.begin() + i, line) == listed.begin() + i)
            << "the result box lists it once: " << Quote(line);
    }
    // Compares everything to the end of the text, so anything after the advice fails as well. The
    // min keeps substr from throwing on a position past the end.
    EXPECT_EQ(Quote("\r\n" + advice), Quote(box.text.substr(std::min(at, box.text.size()))))
        << "the result box: the advice after the list";
}

// Looks at the disk while the box still shows: the folder has to be gone by the time success is
// announced, not just after OK.
void ExpectRemovedWhole(Program& program, const Box& box) {
    const std::string data = DataFolder();
    EXPECT_FALSE(Exists(data)) << "the data folder is removed; " << (Exists(data) ? Leftovers(data) : "");
    ExpectResultBox(program, box, kSuccessText);
}

void ExpectExit(Program& program) {
    const auto code = program.Exit();
    ASSERT_TRUE(code) << "the program ends after a click on \"Exit\"";
    EXPECT_EQ(0u, *code) << "the exit code after \"Exit\"";
}

// Only makes the two files and fills in the options; no catalog is started here. The held file and
// the marker both lie in the data folder, so they are part of what an uninstall has to deal with.
LingeringCatalog::LingeringCatalog(const std::string& data, DWORD lingerMs) {
    MakeFile(data + "\\db\\catalog.db", "database");
    MakeFile(data + "\\marker.txt", "m");
    options.caption = kCatalogCaption;
    options.heldFile = data + "\\db\\catalog.db";
    options.marker = data + "\\marker.txt";
    options.lingerMs = lingerMs;
}

// The ASSERT returns only from this helper. A caller that must not go on after a failure has to
// check for it itself.
void AwaitTheCatalogWait(StandInCatalog& catalog) {
    ASSERT_TRUE(WaitFor([&] { return catalog.Closed(); }, 10000)) << "the catalog was asked to close";
}

// Bounded, so that a hung program fails its case instead of blocking the whole run. An unanswered
// message records a failure and returns 0, which callers can't tell from a real answer of 0.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result))
        ADD_FAILURE() << "the program answers message " << message << " within 5 s (" << GetLastError() << ")";
    return static_cast<LRESULT>(result);
}

namespace {

// What may wait in a queue besides sent messages (the question among them).
constexpr DWORD kUnread = QS_ALLINPUT & ~QS_SENDMESSAGE;

}  // namespace

// The program has to be alive, answer the question and have nothing but sent messages waiting, all
// in the same poll. One hook serves all the polls. False means the bound passed, whether the
// program was busy or had ended.
bool QueueRead(Program& program, DWORD boundMs) {
    HookQuery query(program);
    DWORD queued = 0;
    return WaitFor([&] { return program.Alive() && query.Queued(program.window, queued) && !(queued & kUnread); },
                   boundMs);
}

// Gives the first difference found in words, or nullopt when there is none. The queue is waited
// for first, so that messages posted earlier have been taken out before the state is judged.
std::optional<std::string> NotAsItWas(Program& program, int boxes) {
    const bool read = QueueRead(program);
    // Comes before the test of "read", because an ended program fails that too and its exit code
    // says more.
    if (!program.Alive()) return Format("it ended with code %lu", program.ExitCode());
    if (!IsWindow(program.window) || !IsWindowVisible(program.window)) return std::string("its window went");
    if (!read) return std::string("it did not read its queue within 10 s");
    if (!RunOverOnceTheBoxShows(program)) return std::string("an uninstall goes on");
    const int shown = program.VisibleBoxes();
    if (shown != boxes) return Format("%d message boxes show, not %d", shown, boxes);
    return std::nullopt;
}

// A window answers WM_QUERYENDSESSION with 0 to refuse the end of the session, and that refusal is
// taken as the sign of a run. The message only asks; no session ends. No answer within the bound
// of Send also reads as going on.
bool RunGoingOn(Program& program) { return Send(program.window, WM_QUERYENDSESSION, 0, 0) == 0; }

bool RunOverOnceTheBoxShows(Program& program) {
    return WaitFor([&program] { return !RunGoingOn(program); }, 5000);
}

// Tells a program that waits inside its run from one in its ordinary message loop. Both answer
// sent messages, but only the loop takes out posted ones, so a WM_NULL that stays queued shows the
// wait. WM_NULL does nothing when it is read at last.
bool WaitsInItsRun(Program& program) {
    HookQuery query(program);
    if (!PostMessageW(program.window, WM_NULL, 0, 0)) return false;
    // Asked twice because sent messages are served before posted ones: an ordinary loop may answer
    // the first question with the WM_NULL still queued, but will normally have taken it out by the
    // second.
    for (int question = 0; question < 2; ++question) {
        DWORD queued = 0;
        if (!query.Queued(program.window, queued) || !(queued & QS_POSTMESSAGE)) return false;
    }
    return RunGoingOn(program);
}

// Takes the top left pixel of the text control as background and looks for any pixel that differs.
// It reads the screen, not the window, so another window over the box would spoil the result. A
// box without the control gives false.
bool TextDrawn(HWND box) {
    RECT text{};
    if (!GetWindowRect(GetDlgItem(box, 0xFFFF), &text)) return false;
    HDC screen = GetDC(nullptr);
    const COLORREF first = GetPixel(screen, text.left, text.top);
    bool more = false;
    for (LONG y = text.top; y < text.bottom && !more; ++y)
        for (LONG x = text.left; x < text.right && !more; ++x) more = GetPixel(screen, x, y) != first;
    ReleaseDC(nullptr, screen);
    return more;
}

// True only if another thread owns the mutex at this moment; one that exists but is free counts as
// not held. A mutex can be taken again by its owner, so a call from the owning thread would give
// false.
bool LockHeld() {
    const HANDLE lock = OpenMutexW(SYNCHRONIZE, FALSE, kLockName);
    if (!lock) return false;
    const DWORD wait = WaitForSingleObject(lock, 0);
    // Both results mean that this call now owns the mutex, the abandoned one included. Without the
    // release, the test itself would hold the program's lock.
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) ReleaseMutex(lock);
    CloseHandle(lock);
    return wait == WAIT_TIMEOUT;
}

// Covers the shapes a recursive delete meets: hidden and system entries, a name without extension,
// nested folders, an empty folder, and files inside hidden and system folders. No entry is made
// read-only.
void MakeRemovableTree(const std::string& data) {
    MakeFile(data + "\\settings.dat", "x");
    MakeFile(data + "\\hidden.dat", "x", FILE_ATTRIBUTE_HIDDEN);
    MakeFile(data + "\\system.dat", "x", FILE_ATTRIBUTE_SYSTEM);
    MakeFile(data + "\\both.dat", "x", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    MakeFile(data + "\\noext", "x");
    MakeFile(data + "\\cache\\a.bin", "a");
    MakeFile(data + "\\cache\\deeper\\deepest\\z.bin", "z");
    MakeFolder(data + "\\cache\\empty");
    MakeFolder(data + "\\hiddendir", FILE_ATTRIBUTE_HIDDEN);
    MakeFile(data + "\\hiddendir\\h.txt", "h", FILE_ATTRIBUTE_HIDDEN);
    MakeFolder(data + "\\systemdir", FILE_ATTRIBUTE_SYSTEM);
    MakeFile(data + "\\systemdir\\s.txt", "s");
}

// Text rather than numbers, so that one comparison covers all four values and a failure prints
// both in full, as in "(10,20) 75x23".
std::string Geometry(long left, long top, long width, long height) {
    return Format("(%ld,%ld) %ldx%ld", left, top, width, height);
}

std::string GeometryOf(HWND control) {
    const RECT rect = ClientRectOf(control);
    return Geometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

// Equal minimum and maximum tracking sizes are what keep a user from resizing the window. The
// system carries the MINMAXINFO of this message between processes, so a local structure will do.
void ExpectHeldAt(Program& program, SIZE size) {
    MINMAXINFO info{};
    DWORD_PTR result = 0;
    ASSERT_TRUE(SendMessageTimeoutW(program.window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info),
                                    SMTO_ABORTIFHUNG, 5000, &result))
        << "WM_GETMINMAXINFO answered";
    const std::string expected = Format("%ldx%ld", size.cx, size.cy);
    EXPECT_EQ(expected, Format("%ldx%ld", info.ptMinTrackSize.x, info.ptMinTrackSize.y)) << "the minimum tracking size";
    EXPECT_EQ(expected, Format("%ldx%ld", info.ptMaxTrackSize.x, info.ptMaxTrackSize.y)) << "the maximum tracking size";
}

void ExpectNoSizingEdges(Program& program) {
    RECT outer{};
    GetWindowRect(program.window, &outer);
    const long midX = (outer.left + outer.right) / 2;
    const long midY = (outer.top + outer.bottom) / 2;
    // The right and bottom of a window rectangle lie just outside the window, hence the "- 1" to
    // stay on its last pixel.
    const struct {
        const char* name;
        long x, y;
    } points[] = {{"left edge", outer.left, midY},
                  {"right edge", outer.right - 1, midY},
                  {"bottom edge", midX, outer.bottom - 1},
                  {"top-left corner", outer.left, outer.top},
                  {"top-right corner", outer.right - 1, outer.top},
                  {"bottom-left corner", outer.left, outer.bottom - 1},
                  {"bottom-right corner", outer.right - 1, outer.bottom - 1}};
    for (const auto& point : points) {
        DWORD_PTR hit = 0;
        SendMessageTimeoutW(program.window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y), SMTO_ABORTIFHUNG, 5000,
                            &hit);
        // The sizing codes of the edges and corners are consecutive from HTLEFT to HTBOTTOMRIGHT,
        // so one range check covers them all.
        EXPECT_FALSE(hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
            << "WM_NCHITTEST on the " << point.name << " gives a sizing code: " << hit;
    }
}

namespace {

// What the hook sent back last, and of which kind.
HookReply g_answer{};
// 0 means that no reply has come since Query cleared it, so no kind of question may be 0. All
// HookQuery objects share this and g_answer, so only one question can be open at a time.
std::uint32_t g_answerKind = 0;

}  // namespace

// The DLL is loaded here to find the procedure's address; the system then maps it into the
// program's process, as the hook is on a thread there.
ProgramHook::ProgramHook(Program& program, int kind, const char* procedure) {
    const std::string dll = SelfFolder() + "e2ehook.dll";
    module_ = LoadLibraryW(Wide(dll).c_str());
    if (!module_) Fail("cannot load " + dll, GetLastError());
    const auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(module_, procedure)));
    if (proc) hook_ = SetWindowsHookExW(kind, proc, module_, program.ThreadId());
    if (!hook_) {
        // Read before FreeLibrary, which may overwrite it. Freeing by hand is needed because the
        // destructor does not run when a constructor throws.
        const DWORD error = proc ? GetLastError() : 0;
        FreeLibrary(module_);
        if (!proc) Fail(std::string("no ") + procedure + " in " + dll);
        Fail(Format("SetWindowsHookEx(%d, %s) on the program's thread", kind, procedure), error);
    }
}

ProgramHook::~ProgramHook() {
    UnhookWindowsHookEx(hook_);
    FreeLibrary(module_);
}

HookQuery::HookQuery(Program& program) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ReplyProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TrovamixE2EReply";
    // The result is not checked: from the second HookQuery on, the class is already registered and
    // this fails, yet the window can still be made. A real problem shows at CreateWindowExW.
    RegisterClassW(&windowClass);
    reply_ = CreateWindowExW(0, windowClass.lpszClassName, L"e2e reply", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                             windowClass.hInstance, nullptr);
    if (!reply_) Fail("cannot make the hook's reply window", GetLastError());
    try {
        hook_.emplace(program, WH_CALLWNDPROC, "E2ECallWndProc");
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the window would otherwise
        // be left behind.
        DestroyWindow(reply_);
        throw;
    }
}

HookQuery::~HookQuery() {
    // The hook goes first, so that it is not left answering to a window that no longer exists.
    hook_.reset();
    DestroyWindow(reply_);
}

bool HookQuery::Ask(HWND target, HookReply& reply) { return Query(target, kQueryFontAndIcons, reply); }

bool HookQuery::ChangeDpi(HWND window, int dpi, const RECT& suggested, HookReply& reply) {
    // The request goes in the reply window's caption (hook.h).
    SetWindowTextA(reply_, Format("%d %ld %ld %ld %ld", dpi, suggested.left, suggested.top, suggested.right,
                                  suggested.bottom)
                               .c_str());
    return Query(window, kDpiChange, reply);
}

// Leaves "queued" untouched when no answer comes, so callers must look at the result first.
bool HookQuery::Queued(HWND window, DWORD& queued) {
    HookReply reply{};
    if (!Query(window, kQueueState, reply)) return false;
    queued = reply.queued;
    return true;
}

// Sends the target a message whose number both processes get by registering the same name. The
// answer does not come as the message's result but as a WM_COPYDATA to reply_, which ReplyProc
// stores. "reply" is filled in either way and means something only when this returns true.
bool HookQuery::Query(HWND target, std::uint32_t kind, HookReply& reply) {
    static const UINT message = RegisterWindowMessageA(E2E_QUERY_MESSAGE);
    g_answerKind = 0;
    DWORD_PTR result = 0;
    SendMessageTimeoutW(target, message, reinterpret_cast<WPARAM>(reply_), kind, SMTO_ABORTIFHUNG, 5000, &result);
    // A reply may still be on its way as a sent message.
    WaitFor(
        [] {
            MSG m;
            // Looking at the queue is what lets the system deliver waiting sent messages to
            // ReplyProc. PM_NOREMOVE leaves posted messages where they are.
            PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
            return g_answerKind != 0;
        },
        1000);
    reply = g_answer;
    // Comparing the kind turns away a late reply to an earlier question of another kind.
    return g_answerKind == kind;
}

LRESULT CALLBACK HookQuery::ReplyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // Only a block of exactly this size is accepted, so the copy can't read past what was
        // sent. The data has to be copied now, as it is valid only while the message is handled.
        if (data && data->cbData == sizeof(HookReply)) {
            std::memcpy(&g_answer, data->lpData, sizeof g_answer);
            g_answerKind = static_cast<std::uint32_t>(data->dwData);
        }
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The shared memory is made, cleared and armed before the hook is set, so the hook finds it ready
// at its first call.
BoxHold::BoxHold(Program& program, BoxHoldPoint point) {
    mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(BoxHoldState),
                                  E2E_HOLD_MAPPING);
    if (!mapping_) Fail("cannot make the box hold's memory", GetLastError());
    state_ = static_cast<BoxHoldState*>(MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!state_) Fail("cannot map the box hold's memory", GetLastError());
    // New memory is zero already, but if the name still exists the call opens the old mapping,
    // with the old flags in it.
    ZeroMemory(const_cast<BoxHoldState*>(state_), sizeof(BoxHoldState));
    InterlockedExchange(&state_->armed, point);
    hook_.emplace(program, WH_CALLWNDPROC, "E2ECallWndProc");
}

// The order matters: release first, so that a held program can go on, then unhook, and unmap last,
// since Release writes to the mapped memory.
BoxHold::~BoxHold() {
    Release();
    hook_.reset();
    if (state_) UnmapViewOfFile(const_cast<BoxHoldState*>(state_));
    if (mapping_) CloseHandle(mapping_);
}

bool BoxHold::WaitHeld(DWORD boundMs) {
    return WaitFor([this] { return state_->held != 0; }, boundMs);
}

HWND BoxHold::Box() const { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(state_->box)); }

// Disarmed before the release, so that a box coming right after is not held in turn. Calling it
// twice does no harm, and the destructor relies on that.
void BoxHold::Release() {
    InterlockedExchange(&state_->armed, 0);
    InterlockedExchange(&state_->release, 1);
}

bool BoxHold::WaitShown(DWORD boundMs) {
    return WaitFor([this] { return state_->shown != 0; }, boundMs);
}

}  // namespace e2e

namespace {

constexpr char kUsage[] = "usage: e2e_tests.exe --exe PATH --shipped PATH [--area NAME] [--shots FOLDER] [gtest flags]\n";

// At a case's first failure, while the windows it failed on still show.
class ScreenshotAtFailure : public ::testing::EmptyTestEventListener {
public:
    explicit ScreenshotAtFailure(std::string folder) : folder_(std::move(folder)) {}

private:
    // A picture an earlier run left of this case would pass for this one's.
    void OnTestStart(const ::testing::TestInfo& test) override {
        taken_ = false;
        DeleteFileW(winetest::LongForm(PathFor(test)).c_str());
    }
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // Passed parts and later failures of the same case are ignored. Outside a case there is no
        // name to save a picture under.
        if (!result.failed() || taken_ || !test) return;
        // Set before the attempt, so a picture that can't be taken is not tried again at the next
        // failure.
        taken_ = true;
        const std::string path = PathFor(*test);
        try {
            const std::vector<HWND> shown = winetest::ShownWindows();
            if (shown.empty()) {
                std::printf("the screen at this failure shows no window\n");
                return;
            }
            winetest::SaveScreenshot(path, winetest::AroundWindows(shown));
            std::string named = path;
            try {
                // The Unix path is only a convenience for the output; if it can't be found, the
                // Windows path is printed.
                named = winetest::UnixPathOf(path);
            } catch (const winetest::SetupError&) {
            }
            std::printf("the screen at this failure: %s\n", named.c_str());
        } catch (const std::exception& error) {
            std::printf("no picture of the screen at this failure: %s\n", error.what());
        }
    }

    std::string PathFor(const ::testing::TestInfo& test) const {
        std::string name = std::string(test.test_suite_name()) + "." + test.name();
        std::replace(name.begin(), name.end(), '/', '.');
        return folder_ + "\\" + name + ".png";
    }

    std::string folder_;
    bool taken_ = false;
};

// The full names of the cases written in <area>Test.cpp.
std::string AreaFilter(const std::string& area) {
    const std::string file = area + "Test.cpp";
    std::string filter;
    const auto* unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
        const auto* suite = unit->GetTestSuite(i);
        // Judged case by case, because a suite's cases may be spread over several files.
        for (int j = 0; j < suite->total_test_count(); ++j) {
            const auto* test = suite->GetTestInfo(j);
            const std::string path = test->file();
            // The character before the file name must be a separator: area "Box" takes
            // "e2e/BoxTest.cpp" but not "e2e/MessageBoxTest.cpp". Both kinds are accepted, as the
            // path has the form the build gave it.
            if (path.size() > file.size() && path.compare(path.size() - file.size(), file.size(), file) == 0 &&
                (path[path.size() - file.size() - 1] == '/' || path[path.size() - file.size() - 1] == '\\'))
                filter += (filter.empty() ? "" : ":") + std::string(suite->name()) + "." + test->name();
        }
    }
    return filter;
}

// Whether a name matches a pattern of a filter: '*' stands for any run of
// characters, '?' for any one.
bool Matches(const char* pattern, const char* name) {
    for (; *pattern; ++pattern, ++name) {
        if (*pattern == '*') {
            // Tries the rest of the pattern at each position, the end of the name included, before
            // giving up. So "a*" matches "a", and "*b" matches "ab" at the second try.
            for (const char* rest = name;; ++rest) {
                if (Matches(pattern + 1, rest)) return true;
                if (!*rest) return false;
            }
        }
        if (!*name || (*pattern != '?' && *pattern != *name)) return false;
    }
    return !*name;
}

// The names a filter runs (those before its '-') that match no case: a case
// that was renamed or misspelt on a list (the cases of the build that runs as
// on Windows 2000, areas.cmake) would otherwise just not run.
std::vector<std::string> NamesOfNoCase(const std::string& filter) {
    std::vector<std::string> names;
    const auto* unit = ::testing::UnitTest::GetInstance();
    const std::string positive = filter.substr(0, filter.find('-'));
    // For "A.x:B.y" this takes 0 to 3, then 4 to 7, and ends with "at" at 8. A filter with only a
    // negative part leaves an empty string, which names nothing.
    for (std::size_t at = 0; at <= positive.size();) {
        const std::size_t end = std::min(positive.find(':', at), positive.size());
        const std::string pattern = positive.substr(at, end - at);
        at = end + 1;
        if (pattern.empty()) continue;
        bool matched = false;
        for (int i = 0; i < unit->total_test_suite_count() && !matched; ++i) {
            const auto* suite = unit->GetTestSuite(i);
            for (int j = 0; j < suite->total_test_count() && !matched; ++j)
                matched = Matches(pattern.c_str(),
                                  (std::string(suite->name()) + "." + suite->GetTestInfo(j)->name()).c_str());
        }
        if (!matched) names.push_back(pattern);
    }
    return names;
}

}  // namespace

int main(int argc, char** argv) {
    // Unbuffered, so that output printed before a crash is not lost and keeps its order with
    // stderr.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    // Problems the helpers report become failures of the running case, without ending it.
    winetest::SetProblemReporter([](const std::string& text) { ADD_FAILURE() << text; });
    const std::vector<std::string> arguments = winetest::Arguments();
    std::string area;
    std::string shots = winetest::SystemDrive() + "trovamix-e2e\\shots";
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // InitGoogleTest takes its flags out of argv only, so they have to be passed over in this
        // list.
        if (option.compare(0, 7, "--gtest") == 0) continue;
        const bool known = option == "--exe" || option == "--shipped" || option == "--area" || option == "--shots";
        if (!known || i + 1 >= arguments.size()) {
            std::fprintf(stderr, known ? "%s needs a value\n%s" : "unknown option %s\n%s", option.c_str(), kUsage);
            return 2;
        }
        if (option == "--exe") e2e::g_exe = arguments[++i];
        else if (option == "--shipped") e2e::g_shipped = arguments[++i];
        else if (option == "--area") area = arguments[++i];
        else shots = arguments[++i];
    }
    const std::pair<const char*, const std::string*> exes[] = {{"--exe", &e2e::g_exe}, {"--shipped", &e2e::g_shipped}};
    for (const auto& [option, exe] : exes) {
        if (exe->empty()) {
            std::fprintf(stderr, "no %s given\n%s", option, kUsage);
            return 2;
        }
        if (!winetest::Exists(*exe)) {
            std::fprintf(stderr, "the exe of %s is not there: %s\n", option, winetest::Quote(*exe).c_str());
            return 1;
        }
    }
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScreenshotAtFailure(shots));
    if (!area.empty()) {
        const std::string filter = AreaFilter(area);
        if (filter.empty()) {
            std::fprintf(stderr, "no cases in the area %s (%sTest.cpp)\n", area.c_str(), area.c_str());
            return 1;
        }
        // Replaces a --gtest_filter given on the command line; the two are not combined.
        GTEST_FLAG_SET(filter, filter);
    }
    const std::vector<std::string> unknown = NamesOfNoCase(GTEST_FLAG_GET(filter));
    for (const std::string& name : unknown) std::fprintf(stderr, "the filter names no case: %s\n", name.c_str());
    // Leaves only after all the unmatched names are printed, so a list can be corrected in one go.
    if (!unknown.empty()) return 1;
    // gtest applies the filter during the run, so the number of cases to run can be asked only
    // afterwards.
    const int result = RUN_ALL_TESTS();
    // A filter that matches no case would pass having tested nothing.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "no case matches the filter %s\n", GTEST_FLAG_GET(filter).c_str());
        return 1;
    }
    return result;
}
