/*
 * Builds, reads back and clears the folders, files, links and registry values a test needs. Paths
 * pass through LongForm before the Windows calls, and the makers create missing parents first and
 * set attributes last. Links, and names no Windows path can express, are made by a shell on the
 * Unix side and then polled for until Windows calls show them. ListTree feeds Contents, which
 * feeds Leftovers, so trees are compared and reported in one sorted form. Set-up that fails throws
 * through Fail, while RegistryOverride's destructor undoes its changes in reverse order and only
 * reports what it cannot undo.
 */
#include "Files.h"

#include "Host.h"

#include <algorithm>

namespace winetest {

std::wstring LongForm(const std::string& path) {
    const std::wstring wide = Wide(path);
    // "C:\a\b" becomes "\\?\C:\a\b", while "C:\a/b" stays as it is. A path that already has the
    // prefix, or a share such as "\\server\x", has no colon as its second character, so it is
    // never prefixed again.
    const bool plainDrivePath = wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\' &&
                                wide.find(L'/') == std::wstring::npos && wide.find(L"\\\\") == std::wstring::npos &&
                                wide.find(L"\\.\\") == std::wstring::npos &&
                                wide.find(L"\\..\\") == std::wstring::npos;
    return plainDrivePath ? L"\\\\?\\" + wide : wide;
}

DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(LongForm(path).c_str()); }

bool Exists(const std::string& path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would
    // count as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsLink(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    // As in IsFolder, the all-ones failure value has to be ruled out before the bit is tested.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::string ReadBytes(const std::string& path) {
    // Sharing both reads and writes lets a file be read while another handle has it open for
    // writing, provided that handle shares reading. Without FILE_FLAG_BACKUP_SEMANTICS a folder
    // cannot be opened, so it gives "<unreadable>" too.
    HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<unreadable>";
    std::string bytes;
    char buffer[4096];
    // At the end of the file ReadFile succeeds with got at 0, so both the result and the count
    // decide whether to go on.
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

namespace {

// Past the root: "\\?\C:\" or "C:\".
void MakeParents(const std::wstring& path) {
    std::size_t at = path.compare(0, 4, L"\\\\?\\") == 0 ? 7 : 3;
    // Only parts followed by a separator are made. For "\\?\C:\a\b" the search starts at index 7
    // and finds the separator at 8, so "\\?\C:\a" is made and the last part, "b", is left to the
    // caller.
    while ((at = path.find(L'\\', at)) != std::wstring::npos) {
        const std::wstring parent = path.substr(0, at++);
        if (!CreateDirectoryW(parent.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            Fail("cannot make " + Utf8(parent), GetLastError());
    }
}

void SetAttributes(const std::wstring& path, DWORD attributes) {
    // With the directory bit cleared, 0x11 sets 0x01, and 0x10 alone leaves 0, which changes
    // nothing.
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
    if (!attributes) return;
    if (!SetFileAttributesW(path.c_str(), attributes))
        Fail("cannot set the attributes " + Hex(attributes) + " of " + Utf8(path), GetLastError());
}

}  // namespace

void MakeFolder(const std::string& path, DWORD attributes) {
    const std::wstring wide = LongForm(path);
    MakeParents(wide);
    // A folder that is already there is accepted with its contents and still gets the attributes
    // asked for.
    if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        Fail("cannot make the folder " + path, GetLastError());
    SetAttributes(wide, attributes);
}

void MakeFile(const std::string& path, const std::string& bytes, DWORD attributes) {
    const std::wstring wide = LongForm(path);
    MakeParents(wide);
    // CREATE_ALWAYS empties a file that already exists, so the result holds these bytes alone.
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) Fail("cannot make the file " + path, GetLastError());
    DWORD written = 0;
    // For empty content nothing is written, and written stays 0, which equals the size checked
    // below.
    const BOOL ok =
        bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    // Taken before CloseHandle, which may replace the thread's last error.
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!ok || written != bytes.size()) Fail("cannot write " + path, error);
    SetAttributes(wide, attributes);
}

void CopyFileTo(const std::string& from, const std::string& to) {
    MakeParents(LongForm(to));
    // FALSE lets the copy replace a file already at the destination.
    if (!CopyFileW(LongForm(from).c_str(), LongForm(to).c_str(), FALSE))
        Fail("cannot copy " + from + " to " + to, GetLastError());
}

namespace {

// Walks depth first, with `relative` growing at each level: it starts empty, an entry "a" becomes
// "\a", and its children are searched for under root + "\a".
void ListInto(const std::string& root, const std::string& relative, std::vector<Entry>& entries) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((LongForm(root + relative) + L"\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        // A folder that cannot be searched leaves an entry of its own, so it does not pass for an
        // empty one when trees are compared.
        entries.push_back({relative + "\\<cannot be listed>", INVALID_FILE_ATTRIBUTES});
        return;
    }
    do {
        const std::string name = Utf8(data.cFileName);
        if (name == "." || name == "..") continue;
        const std::string entry = relative + "\\" + name;
        const DWORD attributes = data.dwFileAttributes;
        // A link to a folder carries both bits. It takes the other branch, so the walk stays
        // inside the tree and cannot circle, and its name gets no trailing separator.
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            entries.push_back({entry + "\\", attributes});
            ListInto(root, entry, entries);
        } else {
            entries.push_back({entry, attributes});
        }
    } while (FindNextFileW(search, &data));
    FindClose(search);
}

}  // namespace

std::vector<Entry> ListTree(const std::string& root) {
    std::vector<Entry> entries;
    ListInto(root, "", entries);
    // The search order depends on the file system, and sorting makes two listings comparable. A
    // folder comes before what it holds, since "\a\" is a prefix of "\a\b".
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

std::string Contents(const std::string& root) {
    std::string out;
    for (const Entry& entry : ListTree(root)) {
        out += entry.name + " " + Hex(entry.attributes);
        // The trailing separator tells folders from the rest. A folder link has none, so it is
        // passed to ReadBytes as a file would be.
        if (entry.name.back() != '\\') out += " " + Quote(ReadBytes(root + entry.name));
        out += "\n";
    }
    return out;
}

std::string Leftovers(const std::string& root) {
    const std::string all = Contents(root);
    std::size_t end = 0;
    int lines = 0;
    while (end < all.size() && lines < 8) {
        // Contents ends each entry with a newline, so find cannot fail while end is short of the
        // size. Afterwards end is just past the last line taken.
        end = all.find('\n', end) + 1;
        ++lines;
    }
    // With eight entries or fewer the whole text is given. With 20, the heading says 20 and the
    // first eight lines follow.
    if (end == 0 || end >= all.size()) return "left:\n" + all;
    return "left, among " + std::to_string(std::count(all.begin(), all.end(), '\n')) + " entries:\n" +
           all.substr(0, end);
}

void RemoveTree(const std::string& path) {
    const DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    const std::wstring wide = LongForm(path);
    // Checked before any attribute is changed or any child is searched for, so neither step
    // reaches the link's target.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveLink(path);
        return;
    }
    // A read-only attribute would make the deletions below fail.
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(wide.c_str());
        return;
    }
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((wide + L"\\*").c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name != L"." && name != L"..") RemoveTree(path + "\\" + Utf8(name));
        } while (FindNextFileW(search, &data));
        FindClose(search);
    }
    // Results of the deletions are not checked here, so a caller that depends on them has to look
    // again, as FreshFolder does with Exists.
    RemoveDirectoryW(wide.c_str());
}

std::string FreshFolder(const std::string& path) {
    RemoveTree(path);
    if (Exists(path)) Fail("cannot clear " + path + ": " + Leftovers(path));
    MakeFolder(path);
    return path;
}

void MakeFolderLink(const std::string& link, const std::string& target) {
    MakeParents(LongForm(link));
    RunUnix("ln -s " + ShellQuoted(UnixPathOf(target)) + " " + ShellQuoted(UnixPathOf(link)));
    // Waits for the reparse bit rather than for mere existence, since callers rely on IsLink to
    // keep out of the target.
    if (!WaitFor([&] { return IsLink(link); }, 10000))
        Fail("Wine does not show " + link + " as a link (attributes " + Hex(AttributesOf(link)) + ")");
}

// With -f a link that is already gone is no error, so RunUnix does not throw for it.
void RemoveLink(const std::string& link) { RunUnix("rm -f " + ShellQuoted(UnixPathOf(link))); }

void RemoveTreeFromUnix(const std::string& path) { RunUnix("rm -rf " + ShellQuoted(UnixPathOf(path))); }

void MakeUnixFileLink(const std::string& link, const std::string& target) {
    MakeParents(LongForm(link));
    RunUnix("ln -s " + ShellQuoted(UnixPathOf(target)) + " " + ShellQuoted(UnixPathOf(link)));
    if (!WaitFor([&] { return Exists(link); }, 10000)) Fail("Wine does not show the link " + link);
}

namespace {

// Searches the listing instead of opening the name, because a name with a backslash or a newline
// cannot be asked for as a path.
bool Lists(const std::string& folder, const std::string& name) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW((LongForm(folder) + L"\\*").c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    do found = found || Utf8(data.cFileName) == name;
    while (FindNextFileW(search, &data));
    FindClose(search);
    return found;
}

}  // namespace

void MakeUnixName(const std::string& folder, const std::string& name, bool asFolder, const std::string& bytes) {
    MakeFolder(folder);
    // The name reaches the shell as printf's octal escapes, so that no byte of
    // it (a CR, an LF, a quote) is read on its way; a final x keeps the
    // newlines $(...) would drop, and no splitting or globbing touches it.
    std::string escaped;
    // The cast to unsigned char keeps a byte above 0x7F from being sign-extended: 0xD0 becomes
    // \320, and a newline becomes \012.
    for (const char c : name) escaped += Format("\\%03o", static_cast<unsigned>(static_cast<unsigned char>(c)));
    const std::string path = ShellQuoted(UnixPathOf(folder)) + "/$n";
    // For the name "a" plus a newline, printf gives those two characters and an x, and ${n%x} then
    // removes only the x. The file's bytes are an argument to %s, so a percent sign in them is not
    // read as a format.
    RunUnix("set -f; IFS=; n=$(printf '" + escaped + "x'); n=${n%x}; " +
            (asFolder ? "mkdir -- " + path : "printf %s " + ShellQuoted(bytes) + " >" + path));
    if (!WaitFor([&] { return Lists(folder, name); }, 10000)) Fail("Wine does not list " + Quote(name) + " in " + folder);
}

bool HeldWithoutDeleteSharing(const std::string& path) {
    // Asks for DELETE access while sharing everything itself, so a sharing violation comes from
    // what another handle refuses. Nothing is deleted, since neither delete-on-close nor a
    // deletion is requested.
    HANDLE file = CreateFileW(LongForm(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    // Other failures, such as a missing file, answer false.
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

HeldFile::HeldFile(const std::string& path, DWORD share, DWORD access)
    : file_(CreateFileW(LongForm(path).c_str(), access, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                        nullptr)) {
    if (file_ == INVALID_HANDLE_VALUE) Fail("cannot hold " + path + " open", GetLastError());
}

HeldFile::~HeldFile() { Release(); }

void HeldFile::Release() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    // Resetting the handle makes a second Release, or the destructor after one, do nothing.
    file_ = INVALID_HANDLE_VALUE;
}

RegistryOverride::~RegistryOverride() {
    // When one value was set twice, from 1 to 2 to 3, the saved states are 1 and 2. Going
    // backwards restores 2 and then 1, the first state.
    for (auto saved = saved_.rbegin(); saved != saved_.rend(); ++saved) {
        HKEY handle = nullptr;
        LONG result = RegOpenKeyExW(HKEY_CURRENT_USER, saved->key.c_str(), 0, KEY_SET_VALUE, &handle);
        if (result == ERROR_SUCCESS) {
            if (saved->present)
                result = RegSetValueExW(handle, saved->name.c_str(), 0, saved->type, saved->bytes.data(),
                                        static_cast<DWORD>(saved->bytes.size()));
            else if ((result = RegDeleteValueW(handle, saved->name.c_str())) == ERROR_FILE_NOT_FOUND)
                result = ERROR_SUCCESS;
            RegCloseKey(handle);
        }
        if (result != ERROR_SUCCESS)
            ReportProblem("cannot put back " + Utf8(saved->key) + "\\" + Utf8(saved->name) + Format(" (%ld)", result));
    }
    // Keys go after the values and deepest first, because RegDeleteKeyW refuses a key that still
    // has subkeys: "A\B\C" is deleted before "A\B".
    for (auto key = madeKeys_.rbegin(); key != madeKeys_.rend(); ++key) {
        const LONG result = RegDeleteKeyW(HKEY_CURRENT_USER, key->c_str());
        if (result != ERROR_SUCCESS) ReportProblem("cannot delete the key " + Utf8(*key) + Format(" (%ld)", result));
    }
}

void RegistryOverride::Save(const std::string& key, const std::string& name) {
    Saved saved;
    saved.key = Wide(key);
    saved.name = Wide(name);
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, saved.key.c_str(), 0, KEY_QUERY_VALUE, &handle) == ERROR_SUCCESS) {
        DWORD size = 0;
        // The first query, without a buffer, gives only the type and size; the second fills the
        // buffer made to that size.
        if (RegQueryValueExW(handle, saved.name.c_str(), nullptr, &saved.type, nullptr, &size) == ERROR_SUCCESS) {
            saved.bytes.resize(size);
            saved.present = RegQueryValueExW(handle, saved.name.c_str(), nullptr, &saved.type, saved.bytes.data(),
                                             &size) == ERROR_SUCCESS;
            saved.bytes.resize(size);
        }
        RegCloseKey(handle);
    }
    // Stored even when the key or value was not found: present is then false, which tells the
    // destructor to delete the value.
    saved_.push_back(std::move(saved));
}

void RegistryOverride::Set(const std::string& key, const std::string& name, DWORD type, const std::string& bytes) {
    // Has to come before the write, or the new value would be saved as the old one.
    Save(key, name);
    const std::wstring wideKey = Wide(key);
    // Each key on the way that is missing now is deleted again at the end.
    for (std::size_t at = 0; at != std::wstring::npos;) {
        // For "A\B" the parts are "A" and then, once find gives npos, the whole "A\B", which also
        // ends the loop.
        at = wideKey.find(L'\\', at + 1);
        const std::wstring part = wideKey.substr(0, at);
        HKEY probe = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, part.c_str(), 0, KEY_QUERY_VALUE, &probe) == ERROR_SUCCESS)
            RegCloseKey(probe);
        else
            madeKeys_.push_back(part);
    }
    HKEY handle = nullptr;
    // Makes all missing keys on the way in one call, so which ones were missing had to be noted
    // beforehand.
    LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, wideKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                                  nullptr);
    if (result != ERROR_SUCCESS) Fail("cannot open or make the key " + key, static_cast<DWORD>(result));
    // The system stores a string's terminating zero that lies just past the
    // size given: bytes past it that are no zero keep the stored bytes the
    // caller's own.
    std::vector<BYTE> data(bytes.begin(), bytes.end());
    data.insert(data.end(), 2, 0xFF);
    result = RegSetValueExW(handle, Wide(name).c_str(), 0, type, data.data(), static_cast<DWORD>(bytes.size()));
    RegCloseKey(handle);
    if (result != ERROR_SUCCESS) Fail("cannot set " + key + "\\" + name, static_cast<DWORD>(result));
}

void RegistryOverride::SetText(const std::string& key, const std::string& name, const std::string& text) {
    const std::wstring wide = Wide(text);
    Set(key, name, REG_SZ,
        std::string(reinterpret_cast<const char*>(wide.c_str()), (wide.size() + 1) * sizeof(wchar_t)));
}

}  // namespace winetest
