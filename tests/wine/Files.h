// Fixtures of files, links and registry values on the real system, for
// tests under Wine. Paths are UTF-8 and go in the long form where they are
// plain drive paths, so fixtures reach far past MAX_PATH and names such as
// "CON" or "name." that only the long form reaches.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace winetest {

// "\\?\" + path for a plain drive path; the long form is taken literally,
// so a path with '/', "." or ".." parts or doubled separators stays as is.
std::wstring LongForm(const std::string& path);

DWORD AttributesOf(const std::string& path);
bool Exists(const std::string& path);
bool IsFolder(const std::string& path);
// Asked without a trailing separator, which would answer for the target.
bool IsLink(const std::string& path);
std::string ReadBytes(const std::string& path);  // "<unreadable>" if it cannot be read

// Missing parents are made. `attributes` (0: as the system makes it) is set
// after; a directory bit in it is ignored.
void MakeFolder(const std::string& path, DWORD attributes = 0);
void MakeFile(const std::string& path, const std::string& bytes = std::string(), DWORD attributes = 0);
void CopyFileTo(const std::string& from, const std::string& to);

// Every entry under `root`, sorted, relative to it ("\name", folders end in
// '\'); a link is listed, never entered.
struct Entry {
    std::string name;
    DWORD attributes;
};
std::vector<Entry> ListTree(const std::string& root);
// Every entry under `root` (folders end in '\') with each file's bytes and
// attributes, one per line, sorted: to compare a tree before and after.
std::string Contents(const std::string& root);
// The first entries of what is left of a tree, for a failure message.
std::string Leftovers(const std::string& root);
// Deletes a tree whatever the attributes of what it holds; a link in it is
// removed, never entered.
void RemoveTree(const std::string& path);
// An empty folder, whatever was there.
std::string FreshFolder(const std::string& path);

// A Unix symbolic link to a folder, the only kind of link this Wine shows as
// one (CreateSymbolicLinkW makes nothing, mklink /j fails); returns once
// Wine shows it. Windows code cannot remove it under Wine: RemoveLink does
// from the Unix side, never touching the target.
void MakeFolderLink(const std::string& link, const std::string& target);
void RemoveLink(const std::string& link);

// A Unix symbolic link to a file, made from the Unix side: under Wine it
// looks like a plain file, and DeleteFileW on it deletes its target (so
// RemoveTree removes no file link: remove it with RemoveLink). Returns once
// Wine shows it.
void MakeUnixFileLink(const std::string& link, const std::string& target);
// An entry of the folder whose one Unix name is `name`, which may hold what
// no Windows name can (a backslash, CR, LF): a file holding `bytes`, or an
// empty folder. Returns once Wine lists it.
void MakeUnixName(const std::string& folder, const std::string& name, bool asFolder,
                  const std::string& bytes = std::string());

// Deletes a tree from the Unix side (rm -rf), which follows no link and
// takes any name: for a tree that holds what only Linux can make.
void RemoveTreeFromUnix(const std::string& path);

// Whether another handle holds the file open without FILE_SHARE_DELETE;
// asks without deleting anything.
bool HeldWithoutDeleteSharing(const std::string& path);

// A file or folder held open by this process, as another program would,
// until released or destroyed.
class HeldFile {
public:
    explicit HeldFile(const std::string& path, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE,
                      DWORD access = GENERIC_READ);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    void Release();

private:
    HANDLE file_;
};

// Registry: a value under HKEY_CURRENT_USER set for a while and put back
// (or deleted again) when the object goes, latest first when several.
class RegistryOverride {
public:
    RegistryOverride() = default;
    ~RegistryOverride();
    RegistryOverride(const RegistryOverride&) = delete;
    RegistryOverride& operator=(const RegistryOverride&) = delete;
    // Sets `bytes` as the value's data of `type`; the key is made if missing
    // (and deleted again if it was made here and is empty at the end).
    void Set(const std::string& key, const std::string& name, DWORD type, const std::string& bytes);
    void SetText(const std::string& key, const std::string& name, const std::string& text);
    // Remembers the value as it is now, to be put back.
    void Save(const std::string& key, const std::string& name);

private:
    struct Saved {
        std::wstring key, name;
        bool present = false;
        DWORD type = 0;
        std::vector<BYTE> bytes;
    };
    std::vector<Saved> saved_;
    std::vector<std::wstring> madeKeys_;
};

}  // namespace winetest
