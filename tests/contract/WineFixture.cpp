// The contract's fixture on the real system, for runs under Wine: a scratch
// folder per run (a subfolder per row) in the user's temporary folder, a
// registry key per row under HKCU\Software, links made as Unix symbolic
// links (CreateSymbolicLinkW makes nothing in this Wine), windows of the
// test's own. Paths reach the system as the Windows layer gives them. Also
// the test program's entry, which makes and removes the scratch folder.
#include "Fixture.h"

#include "platform/win32/SystemPath.h"
#include "platform/win32/Wtf8.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace contract {

namespace {

std::wstring Wide(const std::string& text) { return wtf8::ToWide<std::wstring>(text); }
std::string Narrow(const std::wstring& text) { return wtf8::FromWide(text); }
// A path as the Windows layer hands it to the system.
std::wstring SystemPath(const std::string& path) { return win32::SystemPath(path).data(); }

[[noreturn]] void Fail(const std::string& what, DWORD error) {
    throw std::runtime_error(what + ": system error " + std::to_string(error));
}

// Waits, within the bound, until the condition holds.
template <class Condition>
bool WaitFor(Condition condition, DWORD boundMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start >= boundMs) return false;
        Sleep(20);
    }
}

// Wine's own kernel32 export: the Unix path behind a Windows path.
std::string UnixPath(const std::wstring& path) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    const FARPROC proc = GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name");
    if (!proc) throw std::runtime_error("not under Wine: kernel32 has no wine_get_unix_file_name");
    char* name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(proc))(path.c_str());
    if (!name) Fail("no Unix path for " + Narrow(path), GetLastError());
    std::string unix(name);
    HeapFree(GetProcessHeap(), 0, name);
    return unix;
}

// Starts a Unix program inside Wine. Wine gives no handle that waits for a
// Unix program, so callers watch for its effect.
void StartUnixProgram(const wchar_t* program, const std::vector<std::string>& args) {
    std::wstring line = program;
    for (const std::string& arg : args) {
        if (arg.find('"') != std::string::npos) throw std::runtime_error("a quote in " + arg);
        line += L" \"" + Wide(arg) + L"\"";
    }
    // The Windows spelling of the same program, through Wine's drive Z: (the Unix root).
    std::wstring image = L"Z:" + std::wstring(program);
    for (wchar_t& c : image)
        if (c == L'/') c = L'\\';
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(image.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        Fail("cannot start " + Narrow(image), GetLastError());
    if (process.hThread) CloseHandle(process.hThread);
    if (process.hProcess) CloseHandle(process.hProcess);
}

DWORD AttributesOf(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

// The run's scratch folder, which holds a folder per row.
std::wstring g_scratch;
std::string g_scratchUnix;
int g_rows = 0;

// Makes every missing folder above the path's last part.
void MakeParents(const std::wstring& path) {
    // Past the root: "\\?\C:\" or "C:\".
    std::size_t at = path.compare(0, 4, L"\\\\?\\") == 0 ? 7 : 3;
    while ((at = path.find(L'\\', at)) != std::wstring::npos) {
        const std::wstring parent = path.substr(0, at++);
        if (!CreateDirectoryW(parent.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            Fail("cannot make " + Narrow(parent), GetLastError());
    }
}

void SetAttributes(const std::wstring& path, unsigned attributes) {
    const DWORD wanted = (attributes & kReadOnly ? FILE_ATTRIBUTE_READONLY : 0) |
                         (attributes & kHidden ? FILE_ATTRIBUTE_HIDDEN : 0) |
                         (attributes & kSystem ? FILE_ATTRIBUTE_SYSTEM : 0);
    if (!SetFileAttributesW(path.c_str(), wanted ? wanted : FILE_ATTRIBUTE_NORMAL))
        Fail("cannot set attributes of " + Narrow(path), GetLastError());
}

// A registry value as it was, to be put back.
struct SavedValue {
    std::wstring key, name;
    bool present = false;
    DWORD type = 0;
    std::vector<BYTE> bytes;
};

SavedValue Save(const std::wstring& key, const std::wstring& name) {
    SavedValue saved;
    saved.key = key;
    saved.name = name;
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return saved;
    DWORD size = 0;
    if (RegQueryValueExW(handle, name.c_str(), nullptr, &saved.type, nullptr, &size) == ERROR_SUCCESS) {
        saved.bytes.resize(size);
        saved.present = RegQueryValueExW(handle, name.c_str(), nullptr, &saved.type, saved.bytes.data(), &size) ==
                        ERROR_SUCCESS;
        saved.bytes.resize(size);
    }
    RegCloseKey(handle);
    return saved;
}

bool Restore(const SavedValue& saved) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, saved.key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                        nullptr) != ERROR_SUCCESS)
        return false;
    LONG result = 0;
    if (saved.present)
        result = RegSetValueExW(handle, saved.name.c_str(), 0, saved.type, saved.bytes.data(),
                                static_cast<DWORD>(saved.bytes.size()));
    else if ((result = RegDeleteValueW(handle, saved.name.c_str())) == ERROR_FILE_NOT_FOUND)
        result = ERROR_SUCCESS;
    RegCloseKey(handle);
    return result == ERROR_SUCCESS;
}

const wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const wchar_t kUserShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

class WineFixture : public Fixture {
public:
    WineFixture() : row_(++g_rows) {
        if (g_scratch.empty()) throw std::runtime_error("no scratch folder");
        folder_ = g_scratch + L"\\" + std::to_wstring(row_);
        if (!CreateDirectoryW(folder_.c_str(), nullptr)) Fail("cannot make " + Narrow(folder_), GetLastError());
        registryKey_ = L"Software\\TrovamixContract-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                       std::to_wstring(row_);
    }

    ~WineFixture() override {
        for (HWND window : windows_)
            if (IsWindow(window)) DestroyWindow(window);
        for (HANDLE handle : held_) CloseHandle(handle);
        for (const auto& holder : sharing_) CloseHandle(holder.second);
        if (madeKey_) {
            const LONG result = RegDeleteKeyW(HKEY_CURRENT_USER, registryKey_.c_str());
            if (result != ERROR_SUCCESS) ADD_FAILURE() << "cannot delete the row's registry key: " << result;
        }
        // Latest first, so that the earliest state is the one left.
        for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved)
            if (!Restore(*saved))
                ADD_FAILURE() << "cannot put back " << Narrow(saved->key) << "\\" << Narrow(saved->name);
    }

    WineFixture(const WineFixture&) = delete;
    WineFixture& operator=(const WineFixture&) = delete;

    std::string Folder() const override { return Narrow(folder_); }

    void MakeFolder(const std::string& path, unsigned attributes) override {
        const std::wstring wide = SystemPath(path);
        MakeParents(wide);
        if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            Fail("cannot make " + path, GetLastError());
        if (attributes) SetAttributes(wide, attributes);
    }

    void MakeFile(const std::string& path, const std::string& bytes, unsigned attributes) override {
        const std::wstring wide = SystemPath(path);
        MakeParents(wide);
        HANDLE file =
            CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) Fail("cannot make " + path, GetLastError());
        DWORD written = 0;
        const BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                                   nullptr);
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (!ok || written != bytes.size()) Fail("cannot write " + path, error);
        SetAttributes(wide, attributes);
    }

    void MakeFolderLink(const std::string& path, const std::string& target) override {
        const std::wstring wide = SystemPath(path);
        MakeParents(wide);
        StartUnixProgram(L"/bin/ln", {"-s", UnixPath(SystemPath(target)), UnixPath(wide)});
        const bool made = WaitFor(
            [&wide] {
                const DWORD attributes = AttributesOf(wide);
                return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
            },
            10000);
        if (!made) Fail("no link appeared at " + path, GetLastError());
    }

    void HoldOpen(const std::string& path) override {
        HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) Fail("cannot open " + path, GetLastError());
        held_.push_back(file);
    }

    void HoldOpenSharingDelete(const std::string& path) override {
        HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) Fail("cannot open " + path, GetLastError());
        sharing_.emplace_back(path, file);
    }

    void LetGo(const std::string& path) override {
        for (auto it = sharing_.begin(); it != sharing_.end();) {
            if (it->first == path) {
                CloseHandle(it->second);
                it = sharing_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::string RegistryKey() const override { return Narrow(registryKey_); }

    void SetRegistryString(const std::string& name, const std::string& text, bool expandable) override {
        std::string bytes;
        for (char16_t unit : wtf8::ToWide<std::u16string>(text) + u'\0') {
            bytes.push_back(static_cast<char>(unit & 0xFF));
            bytes.push_back(static_cast<char>(unit >> 8));
        }
        SetValue(name, expandable ? REG_EXPAND_SZ : REG_SZ, bytes);
    }

    void SetRegistryOther(const std::string& name, std::uint32_t type, const std::string& bytes) override {
        SetValue(name, type, bytes);
    }

    void SetRegistryStoredBytes(const std::string& name, const std::string& bytes) override {
        SetValue(name, REG_SZ, bytes);
    }

    // The prefix's profile has it already.
    std::string ShowAppDataFolder() override {
        wchar_t path[MAX_PATH + 1];
        const DWORD length = GetEnvironmentVariableW(L"APPDATA", path, MAX_PATH + 1);
        if (length == 0 || length > MAX_PATH) Fail("no APPDATA in the environment", GetLastError());
        return Narrow(std::wstring(path, length));
    }

    // Points the user's application-data folder at a drive that is not
    // there, which the shell cannot give; put back when the row ends.
    void HideAppDataFolder() override {
        const DWORD drives = GetLogicalDrives();
        wchar_t letter = L'Y';
        while (letter > L'D' && (drives & (1u << (letter - L'A')))) --letter;
        if (letter == L'D') throw std::runtime_error("no free drive letter");
        saved_.push_back(Save(kUserShellFolders, L"AppData"));
        saved_.push_back(Save(kShellFolders, L"AppData"));
        const std::wstring missing = std::wstring(1, letter) + L":\\Trovamix contract";
        HKEY key = nullptr;
        LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, kUserShellFolders, 0, KEY_SET_VALUE, &key);
        if (result != ERROR_SUCCESS) Fail("cannot open User Shell Folders", result);
        result = RegSetValueExW(key, L"AppData", 0, REG_SZ, reinterpret_cast<const BYTE*>(missing.c_str()),
                                static_cast<DWORD>((missing.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        if (result != ERROR_SUCCESS) Fail("cannot set User Shell Folders\\AppData", result);
    }

    platform::WindowHandle AddWindow(const std::string& className, const std::string& caption) override {
        const std::wstring wideClass = Wide(className);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;  // which destroys the window on WM_CLOSE
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = wideClass.c_str();
        if (!RegisterClassW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            Fail("cannot register " + className, GetLastError());
        HWND window = CreateWindowExW(0, wideClass.c_str(), Wide(caption).c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                      nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!window) Fail("cannot make a window " + caption, GetLastError());
        windows_.push_back(window);
        return window;
    }

private:
    // Stored with a marker past the size given: the system stores a string's
    // terminating zero that lies just past it, so the stored bytes are the
    // row's only when none does.
    void SetValue(const std::string& name, DWORD type, const std::string& bytes) {
        HKEY key = nullptr;
        LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, registryKey_.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                      nullptr, &key, nullptr);
        if (result != ERROR_SUCCESS) Fail("cannot make the row's registry key", result);
        madeKey_ = true;
        std::vector<BYTE> data(bytes.begin(), bytes.end());
        data.insert(data.end(), 2, 0xFF);
        result = RegSetValueExW(key, Wide(name).c_str(), 0, type, data.data(), static_cast<DWORD>(bytes.size()));
        RegCloseKey(key);
        if (result != ERROR_SUCCESS) Fail("cannot set " + name, result);
    }

    int row_;
    std::wstring folder_;
    std::wstring registryKey_;
    bool madeKey_ = false;
    std::vector<HANDLE> held_;
    std::vector<std::pair<std::string, HANDLE>> sharing_;
    std::vector<SavedValue> saved_;
    std::vector<HWND> windows_;
};

void MakeScratch() {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) Fail("no temporary folder", GetLastError());
    g_scratch = std::wstring(temp, length) + L"trovamix-contract-" + std::to_wstring(GetCurrentProcessId());
    if (!CreateDirectoryW(g_scratch.c_str(), nullptr)) Fail("cannot make " + Narrow(g_scratch), GetLastError());
    g_scratchUnix = UnixPath(g_scratch);
}

// Deleted from the Unix side: Windows calls cannot remove the links in it.
bool RemoveScratch() {
    if (g_scratchUnix.find("/trovamix-contract-") == std::string::npos) return false;
    StartUnixProgram(L"/bin/rm", {"-rf", g_scratchUnix});
    return WaitFor([] { return AttributesOf(g_scratch) == INVALID_FILE_ATTRIBUTES; }, 20000);
}

}  // namespace

std::unique_ptr<Fixture> NewFixture() { return std::make_unique<WineFixture>(); }
bool OnWine() { return true; }

}  // namespace contract

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    try {
        contract::MakeScratch();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "contract: %s\n", error.what());
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    if (!contract::RemoveScratch()) {
        std::fprintf(stderr, "contract: the scratch folder %s is still there\n",
                     contract::Narrow(contract::g_scratch).c_str());
        return 1;
    }
    return result;
}
