// The operating system half of the fake: files, searches, the registry, the
// shell's folders and other programs' windows.
#include "FakePlatform.h"

#include "FakeInternal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

namespace fake {

namespace {

// ---- Log ------------------------------------------------------------------

std::vector<Event> g_events;

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(const std::string& text) {
    std::string out(text);
    for (char& c : out) c = Lower(c);
    return out;
}

bool SameText(const std::string& a, const std::string& b) { return LowerText(a) == LowerText(b); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// ---- File system ----------------------------------------------------------

struct Node {
    std::string name;
    std::uint32_t attributes = 0;
    std::string bytes;
    bool heldOpen = false;
    bool denied = false;
    std::string linkTarget;  // of a link
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;

    bool IsDir() const { return (attributes & platform::faDirectory) != 0; }
    bool IsLink() const { return (attributes & platform::faReparsePoint) != 0 && !linkTarget.empty(); }

    Node* Child(const std::string& childName) const {
        for (const auto& child : children)
            if (SameText(child->name, childName)) return child.get();
        return nullptr;
    }
};

std::vector<std::unique_ptr<Node>> g_roots;  // name "C:" or "\\server\share"
std::string g_currentFolder;

struct ParsedPath {
    bool ok = false;
    std::string root;
    std::vector<std::string> parts;
    bool trailingSeparator = false;
};

std::vector<std::string> SplitParts(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (IsSeparator(c)) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

ParsedPath ParseAbsolute(const std::string& path);

ParsedPath Parse(const std::string& path) {
    ParsedPath parsed;
    if (path.empty()) return parsed;
    parsed.trailingSeparator = IsSeparator(path.back());
    std::string rest;
    std::vector<std::string> base;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        const std::vector<std::string> parts = SplitParts(path.substr(2));
        if (parts.size() < 2) return parsed;
        parsed.root = "\\\\" + parts[0] + "\\" + parts[1];
        base.assign(parts.begin() + 2, parts.end());
    } else if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        parsed.root = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])))) + ":";
        rest = path.substr(2);
        if (rest.empty() || !IsSeparator(rest[0])) {
            // Relative to the drive's current folder.
            const ParsedPath current = ParseAbsolute(g_currentFolder);
            if (current.ok && SameText(current.root, parsed.root)) base = current.parts;
        }
        const std::vector<std::string> more = SplitParts(rest);
        base.insert(base.end(), more.begin(), more.end());
    } else {
        const ParsedPath current = ParseAbsolute(g_currentFolder);
        if (!current.ok) return parsed;
        parsed.root = current.root;
        if (!IsSeparator(path[0])) base = current.parts;
        const std::vector<std::string> more = SplitParts(path);
        base.insert(base.end(), more.begin(), more.end());
    }
    for (const std::string& part : base) {
        if (part == ".") continue;
        if (part == "..") {
            if (!parsed.parts.empty()) parsed.parts.pop_back();
            continue;
        }
        parsed.parts.push_back(part);
    }
    parsed.ok = true;
    return parsed;
}

ParsedPath ParseAbsolute(const std::string& path) {
    // The current folder is always absolute; guard against recursion anyway.
    if (path.size() < 3 || path[1] != ':') return ParsedPath{};
    ParsedPath parsed;
    parsed.ok = true;
    parsed.root = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])))) + ":";
    parsed.parts = SplitParts(path.substr(2));
    return parsed;
}

Node* Root(const std::string& name, bool create) {
    for (const auto& root : g_roots)
        if (SameText(root->name, name)) return root.get();
    if (!create) return nullptr;
    auto root = std::make_unique<Node>();
    root->name = name;
    root->attributes = platform::faDirectory;
    g_roots.push_back(std::move(root));
    return g_roots.back().get();
}

struct Lookup {
    Node* node = nullptr;
    bool parentExists = false;  // tells a missing file (2) from a missing folder (3)
};

Lookup Find(const std::string& path, bool followLastLink, int depth = 0);

Node* FollowLink(Node* node, int depth) {
    if (depth > 16) return nullptr;
    const Lookup target = Find(node->linkTarget, true, depth + 1);
    return target.node;
}

Lookup Find(const std::string& path, bool followLastLink, int depth) {
    Lookup result;
    const ParsedPath parsed = Parse(path);
    if (!parsed.ok) return result;
    Node* node = Root(parsed.root, false);
    if (!node) return result;
    for (std::size_t i = 0; i < parsed.parts.size(); ++i) {
        if (!node->IsDir()) return Lookup{};
        if (node->IsLink()) {
            node = FollowLink(node, depth);
            if (!node || !node->IsDir()) return Lookup{};
        }
        result.parentExists = (i + 1 == parsed.parts.size());
        Node* child = node->Child(parsed.parts[i]);
        if (!child) return result;
        node = child;
    }
    if (followLastLink && node->IsLink()) {
        node = FollowLink(node, depth);
        if (!node) return Lookup{};
    }
    // "a.txt\" names no file.
    if (parsed.trailingSeparator && !node->IsDir()) return Lookup{};
    result.node = node;
    result.parentExists = true;
    return result;
}

Node* Make(const std::string& path, bool lastIsFolder) {
    const ParsedPath parsed = Parse(path);
    if (!parsed.ok) throw std::invalid_argument("fake: bad path " + path);
    Node* node = Root(parsed.root, true);
    for (std::size_t i = 0; i < parsed.parts.size(); ++i) {
        const bool last = i + 1 == parsed.parts.size();
        Node* child = node->Child(parsed.parts[i]);
        if (!child) {
            auto made = std::make_unique<Node>();
            made->name = parsed.parts[i];
            made->attributes = (last && !lastIsFolder) ? 0u : std::uint32_t{platform::faDirectory};
            made->parent = node;
            node->children.push_back(std::move(made));
            child = node->children.back().get();
        }
        if (!last && !child->IsDir()) throw std::invalid_argument("fake: a file stands in " + path);
        node = child;
    }
    return node;
}

std::string KeyOf(const Node* node) {
    std::string key;
    for (const Node* n = node; n; n = n->parent) key = "\\" + LowerText(n->name) + key;
    return key;
}

std::string KeyOfPath(const std::string& path) {
    const Lookup found = Find(path, true);
    if (found.node) return KeyOf(found.node);
    const ParsedPath parsed = Parse(path);
    std::string key = "\\" + LowerText(parsed.root);
    for (const auto& part : parsed.parts) key += "\\" + LowerText(part);
    return key;
}

std::string FullPath(const Node* node) {
    std::string path;
    for (const Node* n = node; n; n = n->parent) path = n->parent ? "\\" + n->name + path : n->name + path;
    return path;
}

void Detach(Node* node) {
    auto& siblings = node->parent->children;
    siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                                [node](const std::unique_ptr<Node>& child) { return child.get() == node; }));
}

// ---- Searches -------------------------------------------------------------

struct Search {
    std::string pattern;
    std::string folderKey;
    std::vector<platform::SearchEntry> entries;
    std::size_t next = 0;
};

std::map<std::intptr_t, Search> g_searches;
std::intptr_t g_nextHandle = 1000;  // never reused, also across Reset
int g_maxOpenSearches = 0;
std::vector<std::string> g_removedWhileSearched;
std::vector<std::string> g_failSearchOpen;            // folder keys
std::map<std::string, std::size_t> g_failSearchAfter;  // folder key -> entries

bool WildcardMatch(const char* pattern, const char* name) {
    if (*pattern == 0) return *name == 0;
    if (*pattern == '*') {
        for (const char* rest = name;; ++rest) {
            if (WildcardMatch(pattern + 1, rest)) return true;
            if (*rest == 0) return false;
        }
    }
    if (*name == 0) return false;
    if (*pattern == '?' || Lower(*pattern) == Lower(*name)) return WildcardMatch(pattern + 1, name + 1);
    return false;
}

bool NameMatches(const std::string& wildcard, const std::string& name) {
    if (wildcard == "*.*" || wildcard == "*") return true;
    return WildcardMatch(wildcard.c_str(), name.c_str());
}

bool FolderSearched(const Node* folder) {
    const std::string key = KeyOf(folder);
    for (const auto& search : g_searches)
        if (search.second.folderKey == key) return true;
    return false;
}

// ---- Open files -----------------------------------------------------------

struct OpenFile {
    std::string path;
    std::string key;
    std::string bytes;
    std::size_t position = 0;
};

std::map<std::intptr_t, OpenFile> g_files;
int g_filesOpened = 0;
std::string g_exePath;
bool g_exePathFits = true;
std::map<std::string, unsigned> g_openErrors;  // key ("" for any) -> code
std::size_t g_readChunk = 0;
bool g_readFails = false;
std::size_t g_readFailAfter = 0;
unsigned g_readFailCode = 0;
std::size_t g_bytesDelivered = 0;
unsigned g_closeError = 0;

bool FileIsOpen(const Node* node) {
    const std::string key = KeyOf(node);
    for (const auto& file : g_files)
        if (file.second.key == key) return true;
    return false;
}

// ---- Registry -------------------------------------------------------------

struct Value {
    std::uint32_t type = 0;
    std::string bytes;
    bool removeBeforeRead = false;
    std::size_t growBeforeRead = 0;
};

struct Key {
    bool denied = false;
    std::map<std::string, Value> values;  // lower-case name
};

using KeyId = std::pair<int, std::string>;  // root, lower-case path
std::map<KeyId, Key> g_keys;
std::map<platform::RegistryKey, KeyId> g_openKeys;
platform::RegistryKey g_nextKey = 0x8000;
std::vector<KeyOpen> g_keyOpens;
int g_badKeyCloses = 0;
std::size_t g_overstateReadSize = 0;

KeyId IdOf(platform::RootKey root, const std::string& path) {
    return KeyId(root == platform::RootKey::CurrentUser ? 0 : 1, LowerText(path));
}

std::string RootName(platform::RootKey root) { return root == platform::RootKey::CurrentUser ? "HKCU" : "HKLM"; }

Value& ValueAt(platform::RootKey root, const std::string& path, const std::string& name) {
    return g_keys[IdOf(root, path)].values[LowerText(name)];
}

// ---- Shell ----------------------------------------------------------------

bool g_shellFound = false;
bool g_shellPathOk = false;
std::string g_shellBuffer;
bool g_shellAllocator = true;
std::vector<platform::ItemList> g_shellLists;  // given and not yet freed
int g_shellGiven = 0;
int g_shellFreed = 0;
int g_shellBadFrees = 0;
std::uintptr_t g_nextList = 0x10000;
std::vector<platform::WindowHandle> g_shellOwners;

// ---- Windows --------------------------------------------------------------

struct TopWindow {
    platform::WindowHandle handle;
    std::string className;
    std::string caption;
    std::function<void()> onClose;
    bool closes = true;
    bool alive = true;
};

std::vector<TopWindow> g_windows;
std::uintptr_t g_nextWindow = 0x50000;
std::vector<CloseRequest> g_closeRequests;

}  // namespace

// ---- Log ------------------------------------------------------------------

namespace detail {

void Record(const std::string& op, const std::string& arg, bool ok) { g_events.push_back(Event{op, arg, ok}); }

void ResetSystem() {
    g_events.clear();
    g_roots.clear();
    Root("C:", true);
    g_currentFolder = "C:\\";
    g_searches.clear();
    g_maxOpenSearches = 0;
    g_removedWhileSearched.clear();
    g_failSearchOpen.clear();
    g_failSearchAfter.clear();
    g_files.clear();
    g_filesOpened = 0;
    g_exePath = "C:\\Program\\Uninstall.exe";
    g_exePathFits = true;
    g_openErrors.clear();
    g_readChunk = 0;
    g_readFails = false;
    g_readFailAfter = 0;
    g_readFailCode = 0;
    g_bytesDelivered = 0;
    g_closeError = 0;
    g_keys.clear();
    g_openKeys.clear();
    g_keyOpens.clear();
    g_badKeyCloses = 0;
    g_overstateReadSize = 0;
    g_shellFound = false;
    g_shellPathOk = false;
    g_shellBuffer.clear();
    g_shellAllocator = true;
    g_shellLists.clear();
    g_shellGiven = 0;
    g_shellFreed = 0;
    g_shellBadFrees = 0;
    g_shellOwners.clear();
    g_windows.clear();
    g_closeRequests.clear();
}

}  // namespace detail

const std::vector<Event>& Events() { return g_events; }

std::vector<std::string> Log() {
    std::vector<std::string> lines;
    for (const Event& event : g_events) lines.push_back(event.op + " " + event.arg);
    return lines;
}

std::vector<std::string> Log(const std::string& op) {
    std::vector<std::string> args;
    for (const Event& event : g_events)
        if (event.op == op) args.push_back(event.arg);
    return args;
}

std::vector<std::string> Succeeded(const std::string& op) {
    std::vector<std::string> args;
    for (const Event& event : g_events)
        if (event.op == op && event.ok) args.push_back(event.arg);
    return args;
}

void ClearLog() { g_events.clear(); }

int IndexOf(const std::string& op, const std::string& arg) {
    for (std::size_t i = 0; i < g_events.size(); ++i)
        if (g_events[i].op == op && (arg.empty() || g_events[i].arg == arg)) return static_cast<int>(i);
    return -1;
}

// ---- File system set-up and inspection ------------------------------------

void MakeFolder(const std::string& path, std::uint32_t attributes) {
    Make(path, true)->attributes = attributes | platform::faDirectory;
}

void MakeFile(const std::string& path, const std::string& bytes, std::uint32_t attributes) {
    Node* node = Make(path, false);
    if (node->IsDir()) throw std::invalid_argument("fake: a folder stands in " + path);
    node->attributes = attributes & ~static_cast<std::uint32_t>(platform::faDirectory);
    node->bytes = bytes;
}

void MakeFolderLink(const std::string& path, const std::string& target) {
    Node* node = Make(path, true);
    node->attributes = platform::faDirectory | platform::faReparsePoint;
    node->linkTarget = target;
}

void MakeFileLink(const std::string& path, const std::string& target) {
    Node* node = Make(path, false);
    node->attributes = platform::faArchive | platform::faReparsePoint;
    node->linkTarget = target;
}

void SetAttributes(const std::string& path, std::uint32_t attributes) {
    Node* node = Find(path, false).node;
    if (!node) throw std::invalid_argument("fake: no entry " + path);
    node->attributes = attributes;
}

void SetHeldOpen(const std::string& path, bool held) {
    Node* node = Find(path, false).node;
    if (!node) throw std::invalid_argument("fake: no entry " + path);
    node->heldOpen = held;
}

void SetDenied(const std::string& path, bool denied) {
    Node* node = Find(path, false).node;
    if (!node) throw std::invalid_argument("fake: no entry " + path);
    node->denied = denied;
}

void SetCurrentFolder(const std::string& path) { g_currentFolder = path; }

bool Exists(const std::string& path) { return Find(path, false).node != nullptr; }

bool IsFolder(const std::string& path) {
    const Node* node = Find(path, false).node;
    return node && node->IsDir();
}

bool IsFile(const std::string& path) {
    const Node* node = Find(path, false).node;
    return node && !node->IsDir();
}

namespace {

void Collect(const Node* node, std::vector<std::string>& out) {
    for (const auto& child : node->children) {
        out.push_back(FullPath(child.get()) + (child->IsDir() ? "\\" : ""));
        if (!child->IsLink()) Collect(child.get(), out);
    }
}

}  // namespace

std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> out;
    const Node* node = Find(folder, false).node;
    if (node) Collect(node, out);
    std::sort(out.begin(), out.end());
    return out;
}

void FailSearchOpen(const std::string& folder) { g_failSearchOpen.push_back(KeyOfPath(folder)); }

void FailSearchAfter(const std::string& folder, std::size_t entries) {
    g_failSearchAfter[KeyOfPath(folder)] = entries;
}

int OpenSearches() { return static_cast<int>(g_searches.size()); }
int MaxOpenSearches() { return g_maxOpenSearches; }
const std::vector<std::string>& RemovedWhileSearched() { return g_removedWhileSearched; }

// ---- Files set-up -----------------------------------------------------------

void SetExecutablePath(const std::string& path) {
    g_exePath = path;
    g_exePathFits = true;
}

void SetExecutablePathTooLong() { g_exePathFits = false; }

void FailOpen(const std::string& path, unsigned code) {
    g_openErrors[path.empty() ? std::string() : KeyOfPath(path)] = code;
}

void SetReadChunk(std::size_t bytes) { g_readChunk = bytes; }

void FailReadAfter(std::size_t bytes, unsigned code) {
    g_readFails = true;
    g_readFailAfter = bytes;
    g_readFailCode = code;
}

void FailClose(unsigned code) { g_closeError = code; }
int OpenFiles() { return static_cast<int>(g_files.size()); }
int FilesOpened() { return g_filesOpened; }

// ---- Registry set-up --------------------------------------------------------

void AddRegistryKey(platform::RootKey root, const std::string& path) { g_keys[IdOf(root, path)]; }

void DenyRegistryKey(platform::RootKey root, const std::string& path) { g_keys[IdOf(root, path)].denied = true; }

void SetRegistryValue(platform::RootKey root, const std::string& path, const std::string& name,
                      std::uint32_t type, const std::string& bytes) {
    Value& value = ValueAt(root, path, name);
    value.type = type;
    value.bytes = bytes;
}

void SetRegistryString(platform::RootKey root, const std::string& path, const std::string& name,
                       const std::string& text, std::uint32_t type) {
    SetRegistryValue(root, path, name, type, text + std::string(1, '\0'));
}

void RemoveValueBeforeRead(platform::RootKey root, const std::string& path, const std::string& name) {
    ValueAt(root, path, name).removeBeforeRead = true;
}

void GrowValueBeforeRead(platform::RootKey root, const std::string& path, const std::string& name,
                         std::size_t extra) {
    ValueAt(root, path, name).growBeforeRead = extra;
}

void OverstateReadSize(std::size_t extra) { g_overstateReadSize = extra; }
const std::vector<KeyOpen>& RegistryOpens() { return g_keyOpens; }
int OpenRegistryKeys() { return static_cast<int>(g_openKeys.size()); }
int BadRegistryCloses() { return g_badKeyCloses; }

// ---- Shell set-up -------------------------------------------------------------

void SetShellLocation(bool found) { g_shellFound = found; }

void SetShellPath(const std::string& path) {
    g_shellFound = true;
    g_shellPathOk = true;
    g_shellBuffer = (path + std::string(1, '\0')).substr(0, 260);
}

void SetShellPathBuffer(const std::string& raw) {
    g_shellFound = true;
    g_shellPathOk = true;
    g_shellBuffer = raw.substr(0, 260);
}

void SetShellPathFails() {
    g_shellFound = true;
    g_shellPathOk = false;
}

void SetShellAllocator(bool available) { g_shellAllocator = available; }
int ShellListsGiven() { return g_shellGiven; }
int ShellListsFreed() { return g_shellFreed; }
int ShellBadFrees() { return g_shellBadFrees; }
const std::vector<platform::WindowHandle>& ShellOwners() { return g_shellOwners; }

// ---- Windows set-up -----------------------------------------------------------

platform::WindowHandle AddTopWindow(const std::string& className, const std::string& caption,
                                    std::function<void()> onClose, bool closes) {
    auto handle = reinterpret_cast<platform::WindowHandle>(g_nextWindow += 0x10);
    g_windows.push_back(TopWindow{handle, className, caption, std::move(onClose), closes, true});
    return handle;
}

const std::vector<CloseRequest>& CloseRequests() { return g_closeRequests; }

void Reset() {
    detail::ResetToolkit();
    detail::ResetSystem();
}

}  // namespace fake

// ---- The platform, over the fake's state ----------------------------------------

namespace platform {

using fake::detail::Record;
using namespace fake;

bool ExecutablePath(std::string& path) {
    Record("exe-path", g_exePath, g_exePathFits);
    if (!g_exePathFits) return false;
    path = g_exePath;
    return true;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (handle_ == -1) return;
    const auto it = g_files.find(handle_);
    if (it == g_files.end()) return;
    Record("close-file", it->second.path);
    g_files.erase(it);
}

unsigned ReadOnlyFile::Open(const std::string& path) {
    auto fail = [&path](unsigned code) {
        Record("open-file", path, false);
        return code;
    };
    const std::string key = KeyOfPath(path);
    for (const std::string& which : {key, std::string()}) {
        const auto injected = g_openErrors.find(which);
        if (injected != g_openErrors.end()) return fail(injected->second);
    }
    if (!Parse(path).ok) return fail(123);  // ERROR_INVALID_NAME
    if (path.size() > 259) return fail(3);  // ERROR_PATH_NOT_FOUND, as for MAX_PATH overruns
    const Lookup found = Find(path, true);
    if (!found.node) return fail(found.parentExists ? 2 : 3);
    if (found.node->IsDir() || found.node->denied) return fail(5);  // ERROR_ACCESS_DENIED
    handle_ = g_nextHandle++;
    g_files[handle_] = OpenFile{path, KeyOf(found.node), found.node->bytes, 0};
    ++g_filesOpened;
    Record("open-file", path);
    return 0;
}

unsigned ReadOnlyFile::Read(char* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    const auto it = g_files.find(handle_);
    if (it == g_files.end()) return 6;  // ERROR_INVALID_HANDLE
    OpenFile& file = it->second;
    if (g_readFails && g_bytesDelivered >= g_readFailAfter) return g_readFailCode;
    std::size_t count = std::min(size, file.bytes.size() - file.position);
    if (g_readChunk) count = std::min(count, g_readChunk);
    if (g_readFails) count = std::min(count, g_readFailAfter - g_bytesDelivered);
    if (count) std::memcpy(buffer, file.bytes.data() + file.position, count);
    file.position += count;
    g_bytesDelivered += count;
    got = count;
    return 0;
}

unsigned ReadOnlyFile::Close() {
    const auto it = g_files.find(handle_);
    handle_ = -1;
    if (it == g_files.end()) return 6;
    Record("close-file", it->second.path, g_closeError == 0);
    g_files.erase(it);
    return g_closeError;
}

bool DirectorySearch::First(const std::string& pattern, std::uint32_t mask, SearchEntry& entry) {
    Close();
    mask_ = mask;
    std::string folder;
    std::string wildcard = pattern;
    const std::size_t cut = pattern.find_last_of("\\/");
    if (cut != std::string::npos) {
        folder = pattern.substr(0, cut + 1);
        wildcard = pattern.substr(cut + 1);
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        folder = pattern.substr(0, 2);
        wildcard = pattern.substr(2);
    }
    const Node* node = Find(folder.empty() ? g_currentFolder : folder, true).node;
    const bool refused = node && std::count(g_failSearchOpen.begin(), g_failSearchOpen.end(), KeyOf(node));
    if (!node || !node->IsDir() || refused || wildcard.empty()) {
        Record("search-fail", pattern, false);
        return false;
    }
    Search search;
    search.pattern = pattern;
    search.folderKey = KeyOf(node);
    std::vector<SearchEntry> all;
    if (node->parent) {
        all.push_back(SearchEntry{".", faDirectory});
        all.push_back(SearchEntry{"..", faDirectory});
    }
    for (const auto& child : node->children) all.push_back(SearchEntry{child->name, child->attributes});
    for (const SearchEntry& found : all)
        if (NameMatches(wildcard, found.name)) search.entries.push_back(found);
    const auto limit = g_failSearchAfter.find(search.folderKey);
    if (limit != g_failSearchAfter.end() && search.entries.size() > limit->second)
        search.entries.resize(limit->second);
    if (search.entries.empty()) {
        Record("search-fail", pattern, false);
        return false;
    }
    handle_ = g_nextHandle++;
    g_searches[handle_] = std::move(search);
    g_maxOpenSearches = std::max(g_maxOpenSearches, static_cast<int>(g_searches.size()));
    Record("search-open", pattern);
    // Like the system's search, the first entry is given whatever the mask;
    // the mask is applied here, as the run-time does.
    Search& open = g_searches[handle_];
    const SearchEntry first = open.entries[open.next++];
    if (PassesAttributeMask(first.attributes, mask_)) {
        entry = first;
        return true;
    }
    return Next(entry);
}

bool DirectorySearch::Next(SearchEntry& entry) {
    const auto it = g_searches.find(handle_);
    if (it == g_searches.end()) return false;
    Search& search = it->second;
    while (search.next < search.entries.size()) {
        const SearchEntry& found = search.entries[search.next++];
        if (PassesAttributeMask(found.attributes, mask_)) {
            entry = found;
            return true;
        }
    }
    return false;
}

void DirectorySearch::Close() {
    if (handle_ == -1) return;
    const auto it = g_searches.find(handle_);
    if (it != g_searches.end()) {
        Record("search-close", it->second.pattern);
        g_searches.erase(it);
    }
    handle_ = -1;
}

bool DeleteFileAt(const std::string& path) {
    Node* node = Find(path, false).node;
    const bool ok = node && node->parent && !node->IsDir() && !(node->attributes & faReadOnly) &&
                    !node->heldOpen && !node->denied && !FileIsOpen(node);
    Record("delete", path, ok);
    if (ok) Detach(node);
    return ok;
}

bool RemoveEmptyFolder(const std::string& path) {
    Node* node = Find(path, false).node;
    bool ok = node && node->parent && node->IsDir() && !node->denied && node->children.empty();
    if (ok && FolderSearched(node)) {
        g_removedWhileSearched.push_back(path);
        ok = false;
    }
    Record("rmdir", path, ok);
    if (ok) Detach(node);
    return ok;
}

bool FolderExists(const std::string& path) {
    const Node* node = Find(path, true).node;
    const bool exists = node && node->IsDir();
    Record("folder-exists", path, exists);
    return exists;
}

bool IsLink(const std::string& path) {
    const Node* node = Find(path, false).node;
    const bool link = node && node->IsLink();
    Record("is-link", path, link);
    return link;
}

bool OpenRegistryKey(RootKey root, const std::string& path, std::uint32_t access, RegistryKey& key) {
    const auto found = g_keys.find(IdOf(root, path));
    const bool ok = found != g_keys.end() && !found->second.denied;
    g_keyOpens.push_back(KeyOpen{root, path, access, ok});
    Record("reg-open", RootName(root) + "\\" + path, ok);
    if (!ok) return false;
    key = g_nextKey++;
    g_openKeys[key] = found->first;
    return true;
}

bool QueryRegistryValue(RegistryKey key, const std::string& name, std::uint32_t& type, std::uint8_t* data,
                        std::uint32_t& size) {
    const auto open = g_openKeys.find(key);
    auto fail = [&name, data] {
        Record("reg-query", name + (data ? " (data)" : " (size)"), false);
        return false;
    };
    if (open == g_openKeys.end()) return fail();
    Key& stored = g_keys[open->second];
    auto it = stored.values.find(LowerText(name));
    if (it == stored.values.end()) return fail();
    if (data) {
        Value& value = it->second;
        if (value.removeBeforeRead) {
            stored.values.erase(it);
            return fail();
        }
        if (value.growBeforeRead) {
            value.bytes.append(value.growBeforeRead, 'x');
            value.growBeforeRead = 0;
        }
        type = value.type;
        const auto actual = static_cast<std::uint32_t>(value.bytes.size());
        if (g_overstateReadSize) {
            std::memcpy(data, value.bytes.data(), std::min(size, actual));
            size = actual + static_cast<std::uint32_t>(g_overstateReadSize);
        } else if (size < actual) {
            size = actual;  // ERROR_MORE_DATA
            return fail();
        } else {
            std::memcpy(data, value.bytes.data(), actual);
            size = actual;
        }
    } else {
        type = it->second.type;
        size = static_cast<std::uint32_t>(it->second.bytes.size());
    }
    Record("reg-query", name + (data ? " (data)" : " (size)"));
    return true;
}

void CloseRegistryKey(RegistryKey key) {
    const bool ok = g_openKeys.erase(key) == 1;
    if (!ok) ++g_badKeyCloses;
    Record("reg-close", std::to_string(key), ok);
}

bool ShellFolderLocation(WindowHandle owner, int folderId, ItemList& list) {
    g_shellOwners.push_back(owner);
    Record("shell-location", std::to_string(folderId), g_shellFound);
    if (!g_shellFound) return false;
    list = reinterpret_cast<ItemList>(g_nextList += 0x10);
    g_shellLists.push_back(list);
    ++g_shellGiven;
    return true;
}

bool ShellPathFromItemList(ItemList list, char (&buffer)[260]) {
    const bool known = std::count(g_shellLists.begin(), g_shellLists.end(), list) != 0;
    const bool ok = known && g_shellPathOk;
    Record("shell-path", ok ? g_shellBuffer.substr(0, g_shellBuffer.find('\0')) : std::string(), ok);
    if (!ok) return false;
    std::memcpy(buffer, g_shellBuffer.data(), g_shellBuffer.size());
    return true;
}

bool ShellFreeItemList(ItemList list) {
    if (!g_shellAllocator) {
        Record("shell-free", "no allocator", false);
        return false;
    }
    const auto it = std::find(g_shellLists.begin(), g_shellLists.end(), list);
    if (it == g_shellLists.end()) {
        ++g_shellBadFrees;
        Record("shell-free", "unknown list", false);
        return true;
    }
    g_shellLists.erase(it);
    ++g_shellFreed;
    Record("shell-free", "");
    return true;
}

WindowHandle FindTopWindow(const std::string& className, const std::string& caption) {
    Record("find-window", className + "|" + caption);
    for (const TopWindow& window : g_windows)
        if (window.alive && SameText(window.className, className) && SameText(window.caption, caption))
            return window.handle;
    return nullptr;
}

void SendCloseRequest(WindowHandle window, unsigned timeoutMs) {
    auto it = std::find_if(g_windows.begin(), g_windows.end(),
                           [window](const TopWindow& top) { return top.handle == window && top.alive; });
    const bool known = it != g_windows.end();
    const std::string caption = known ? it->caption : std::string();
    g_closeRequests.push_back(CloseRequest{window, caption, timeoutMs});
    Record("close-request", caption, known);
    if (!known) return;
    if (it->closes) it->alive = false;
    if (it->onClose) {
        std::function<void()> onClose = it->onClose;
        onClose();
    }
}

}  // namespace platform
