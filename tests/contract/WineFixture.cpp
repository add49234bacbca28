// The contract's fixture on the real system, for runs under Wine: a scratch
// folder per run (a subfolder per row) in the user's temporary folder, a
// registry key per row under HKCU\Software, links made as Unix symbolic
// links (CreateSymbolicLinkW makes nothing in this Wine), windows of the
// test's own. Also the test program's entry, which makes and removes the
// scratch folder.
#include "Fixture.h"

#include "Files.h"
#include "Host.h"
#include "Utf16Bytes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace contract {

namespace {

using winetest::Fail;
using winetest::Utf8;
using winetest::Wide;

// The run's scratch folder, which holds a folder per row.
std::string g_scratch;
int g_rows = 0;

// The fixture's attribute words as the system's.
DWORD SystemAttributes(unsigned attributes) {
    return (attributes & kReadOnly ? FILE_ATTRIBUTE_READONLY : 0) | (attributes & kHidden ? FILE_ATTRIBUTE_HIDDEN : 0) |
           (attributes & kSystem ? FILE_ATTRIBUTE_SYSTEM : 0);
}

const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kUserShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// Another copy of the program, as a thread of this one: a lock is held by a
// thread, and a thread that ends without letting go has abandoned it.
struct OtherCopy {
    std::wstring name;
    DWORD releaseAfterMs = INFINITE;
    bool abandon = false;
    HANDLE stop = nullptr;
    HANDLE taken = nullptr;  // set once it holds the lock, or has tried
    bool took = false;
};

DWORD WINAPI RunOtherCopy(void* parameter) {
    auto* copy = static_cast<OtherCopy*>(parameter);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, copy->name.c_str());
    const DWORD got = mutex ? WaitForSingleObject(mutex, copy->abandon ? INFINITE : 0) : WAIT_FAILED;
    copy->took = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
    SetEvent(copy->taken);
    if (copy->took && !copy->abandon) {
        WaitForSingleObject(copy->stop, copy->releaseAfterMs);
        ReleaseMutex(mutex);
    }
    if (mutex) CloseHandle(mutex);
    return 0;
}

// Another program that sends a message to a window of this thread again
// and again; each is answered only where this thread answers sent messages.
struct Sender {
    HWND window = nullptr;
    volatile LONG stop = 0;
};

DWORD WINAPI RunSender(void* parameter) {
    auto* sender = static_cast<Sender*>(parameter);
    while (!InterlockedCompareExchange(&sender->stop, 0, 0)) {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(sender->window, WM_NULL, 0, 0, SMTO_NORMAL, 500, &result);
    }
    return 0;
}

class WineFixture : public Fixture {
public:
    WineFixture() : row_(++g_rows) {
        if (g_scratch.empty()) Fail("no scratch folder");
        folder_ = g_scratch + "\\" + std::to_string(row_);
        if (!CreateDirectoryW(Wide(folder_).c_str(), nullptr)) Fail("cannot make " + folder_, GetLastError());
        registryKey_ = "Software\\TrovamixContract-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(row_);
    }

    ~WineFixture() override {
        for (auto& copy : copies_) {
            SetEvent(copy->copy.stop);
            Join(copy->thread);
            CloseHandle(copy->copy.stop);
            CloseHandle(copy->copy.taken);
        }
        for (const std::string& name : variables_) SetEnvironmentVariableW(Wide(name).c_str(), nullptr);
        if (sender_) {
            InterlockedExchange(&sender_->stop, 1);
            Join(senderThread_);
        }
        for (HWND window : windows_)
            if (IsWindow(window)) DestroyWindow(window);
        if (!currentBefore_.empty()) SetCurrentDirectoryW(currentBefore_.c_str());
    }

    WineFixture(const WineFixture&) = delete;
    WineFixture& operator=(const WineFixture&) = delete;

    std::string Folder() const override { return folder_; }

    void MakeFolder(const std::string& path, unsigned attributes) override {
        winetest::MakeFolder(path, SystemAttributes(attributes));
    }

    void MakeFile(const std::string& path, const std::string& bytes, unsigned attributes) override {
        // No attributes at all is the system's "normal".
        const DWORD system = SystemAttributes(attributes);
        winetest::MakeFile(path, bytes, system ? system : FILE_ATTRIBUTE_NORMAL);
    }

    void MakeFolderLink(const std::string& path, const std::string& target) override {
        winetest::MakeFolderLink(path, target);
    }

    void MakeUnixFileLink(const std::string& path, const std::string& target) override {
        winetest::MakeUnixFileLink(path, target);
    }

    void MakeUnixName(const std::string& folder, const std::string& name, bool asFolder) override {
        winetest::MakeUnixName(folder, name, asFolder);
    }

    void HoldOpen(const std::string& path) override {
        held_.push_back(std::make_unique<winetest::HeldFile>(path, FILE_SHARE_READ));
    }

    // Delete sharing lets the file be deleted while held; its name stays
    // until the holder lets go.
    void HoldOpenSharingDelete(const std::string& path) override {
        sharing_.emplace_back(path, std::make_unique<winetest::HeldFile>(
                                        path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
    }

    void LetGo(const std::string& path) override {
        for (auto& holder : sharing_)
            if (holder.first == path) holder.second->Release();
    }

    std::string RegistryKey() const override { return registryKey_; }

    void SetRegistryString(const std::string& name, const std::string& text, bool expandable) override {
        const std::wstring wide = Wide(text);
        registry_.Set(registryKey_, name, expandable ? REG_EXPAND_SZ : REG_SZ,
                      Utf16Bytes(std::u16string(wide.begin(), wide.end()) + u'\0'));
    }

    void SetRegistryOther(const std::string& name, std::uint32_t type, const std::string& bytes) override {
        registry_.Set(registryKey_, name, type, bytes);
    }

    void SetRegistryStoredBytes(const std::string& name, const std::string& bytes) override {
        registry_.Set(registryKey_, name, REG_SZ, bytes);
    }

    // The prefix's profile has it already; the environment names it apart
    // from the shell.
    std::string ShowAppDataFolder() override {
        wchar_t path[MAX_PATH + 1];
        const DWORD length = GetEnvironmentVariableW(L"APPDATA", path, MAX_PATH + 1);
        if (length == 0 || length > MAX_PATH) Fail("no APPDATA in the environment", GetLastError());
        return Utf8(std::wstring(path, length));
    }

    // Points the user's application-data folder at a drive that is not
    // there, which the shell cannot give; put back when the row ends (Wine
    // writes what the shell answered to "Shell Folders").
    void HideAppDataFolder() override {
        const DWORD drives = GetLogicalDrives();
        char letter = 'Y';
        while (letter > 'D' && (drives & (1u << (letter - 'A')))) --letter;
        if (letter == 'D') Fail("no free drive letter");
        registry_.Save(kShellFolders, "AppData");
        registry_.SetText(kUserShellFolders, "AppData", std::string(1, letter) + ":\\Trovamix contract");
    }

    platform::WindowHandle AddWindow(const std::string& className, const std::string& caption) override {
        return MakeWindow(className, caption, DefWindowProcW);  // which destroys the window on WM_CLOSE
    }

    platform::WindowHandle AddWindowThatStays(const std::string& className, const std::string& caption) override {
        return MakeWindow(className, caption, StaysOpen);
    }

    void SetCurrentFolder(const std::string& path) override {
        if (currentBefore_.empty()) {
            wchar_t before[MAX_PATH + 1];
            const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, before);
            if (length == 0 || length > MAX_PATH) Fail("cannot read the current folder", GetLastError());
            currentBefore_.assign(before, length);
        }
        if (!SetCurrentDirectoryW(Wide(path).c_str())) Fail("cannot make " + path + " the current folder", GetLastError());
    }

private:
    static LRESULT CALLBACK StaysOpen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return message == WM_CLOSE ? 0 : DefWindowProcW(window, message, wParam, lParam);
    }

    platform::WindowHandle MakeWindow(const std::string& className, const std::string& caption, WNDPROC procedure) {
        const std::wstring wideClass = Wide(className);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = wideClass.c_str();
        if (!RegisterClassW(&windowClass)) {
            WNDCLASSW registered{};
            if (GetLastError() != ERROR_CLASS_ALREADY_EXISTS) Fail("cannot register " + className, GetLastError());
            if (!GetClassInfoW(windowClass.hInstance, wideClass.c_str(), &registered) ||
                registered.lpfnWndProc != procedure)
                Fail("the class " + className + " serves windows of another kind");
        }
        HWND window = CreateWindowExW(0, wideClass.c_str(), Wide(caption).c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!window) Fail("cannot make a window " + caption, GetLastError());
        windows_.push_back(window);
        return window;
    }

public:

    void SetVariable(const std::string& name, const std::string& value) override {
        if (!SetEnvironmentVariableW(Wide(name).c_str(), value.empty() ? nullptr : Wide(value).c_str()))
            Fail("cannot set the variable " + name, GetLastError());
        variables_.push_back(name);
    }

    std::string LockName() const override {
        return "Trovamix.Contract." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(row_);
    }

    void HoldLock(const std::string& name, int releaseAfterMs) override {
        const Copy& other = StartCopy(name, false, releaseAfterMs < 0 ? INFINITE : static_cast<DWORD>(releaseAfterMs));
        if (!other.copy.took) Fail("the other copy could not take the lock " + name);
    }

    void AbandonLock(const std::string& name) override {
        Copy& other = StartCopy(name, true, 0);
        Join(other.thread);
        if (!other.copy.took) Fail("the other copy could not take the lock " + name);
    }

    bool OthersCanTakeLock(const std::string& name) override {
        Copy& other = StartCopy(name, false, 0);
        Join(other.thread);
        return other.copy.took;
    }

    void KeepSendingMessages() override {
        if (sender_) return;
        sender_ = std::make_unique<Sender>();
        sender_->window = static_cast<HWND>(AddWindow("TrovamixContractSink", "sink"));
        senderThread_ = CreateThread(nullptr, 0, RunSender, sender_.get(), 0, nullptr);
        if (!senderThread_) Fail("cannot start the sender", GetLastError());
    }

private:
    struct Copy {
        OtherCopy copy;
        HANDLE thread = nullptr;
    };

    Copy& StartCopy(const std::string& name, bool abandon, DWORD releaseAfterMs) {
        copies_.push_back(std::make_unique<Copy>());
        Copy& started = *copies_.back();
        started.copy.name = Wide("Local\\" + name);
        started.copy.abandon = abandon;
        started.copy.releaseAfterMs = releaseAfterMs;
        started.copy.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        started.copy.taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        started.thread = CreateThread(nullptr, 0, RunOtherCopy, &started.copy, 0, nullptr);
        if (!started.thread) Fail("cannot start another copy", GetLastError());
        if (WaitForSingleObject(started.copy.taken, 10000) != WAIT_OBJECT_0) Fail("the other copy did not start");
        return started;
    }

    // Answers what the thread may be sending meanwhile.
    static void Join(HANDLE& thread) {
        if (!thread) return;
        while (MsgWaitForMultipleObjects(1, &thread, FALSE, 10000, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
        CloseHandle(thread);
        thread = nullptr;
    }

    int row_;
    std::string folder_;
    std::string registryKey_;
    std::vector<std::unique_ptr<winetest::HeldFile>> held_;
    std::vector<std::pair<std::string, std::unique_ptr<winetest::HeldFile>>> sharing_;
    winetest::RegistryOverride registry_;
    std::vector<HWND> windows_;
    std::wstring currentBefore_;  // the current folder before the row set one
    std::vector<std::string> variables_;
    std::vector<std::unique_ptr<Copy>> copies_;
    std::unique_ptr<Sender> sender_;
    HANDLE senderThread_ = nullptr;
};

}  // namespace

std::unique_ptr<Fixture> NewFixture() { return std::make_unique<WineFixture>(); }
bool OnWine() { return true; }

}  // namespace contract

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    winetest::SetProblemReporter([](const std::string& text) { ADD_FAILURE() << text; });
    std::string unixScratch;
    try {
        contract::g_scratch = winetest::TempFolder() + "trovamix-contract-" + std::to_string(GetCurrentProcessId());
        winetest::MakeFolder(contract::g_scratch);
        unixScratch = winetest::UnixPathOf(contract::g_scratch);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "contract: %s\n", error.what());
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    // Deleted from the Unix side: Windows calls cannot remove the links in it.
    try {
        winetest::RunUnix("rm -rf " + winetest::ShellQuoted(unixScratch), 20000);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "contract: the scratch folder %s is still there: %s\n", contract::g_scratch.c_str(),
                     error.what());
        return 1;
    }
    return result;
}
