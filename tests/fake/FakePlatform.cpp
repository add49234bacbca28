// The operating system half of the fake: files, searches, the registry, the
// shell's folders and other programs' windows. All of its state lives in one
// struct that Reset replaces.
#include "FakePlatform.h"

#include "FakeInternal.h"
#include "platform/win32/Wtf8.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <map>
#include <memory>
#include <stdexcept>

namespace fake {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII letters only: window classes and captions are ANSI bytes.
bool SameText(const char* a, std::size_t aSize, const std::string& b) {
    if (aSize != b.size()) return false;
    for (std::size_t i = 0; i < aSize; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool SameText(const std::string& a, const std::string& b) { return SameText(a.data(), a.size(), b); }

// Letter case of file and registry names, as the system's upcase table has
// it: each UTF-16 unit but a surrogate maps to its simple upper case, so
// "Дмитрий" and "дМИТРИЙ" name the same file.
char16_t UpperUnit(char16_t unit) {
    if (unit < 0x80) return (unit >= 'a' && unit <= 'z') ? static_cast<char16_t>(unit - 'a' + 'A') : unit;
    if (unit >= 0xD800 && unit <= 0xDFFF) return unit;
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!unicode) throw std::runtime_error("fake: no C.UTF-8 locale for letter case");
    const wint_t upper = towupper_l(static_cast<wint_t>(unit), unicode);
    return upper <= 0xFFFF ? static_cast<char16_t>(upper) : unit;
}

std::u16string Folded(const char* text, std::size_t size) {
    std::u16string units = wtf8::ToWide<std::u16string>(std::string(text, size));
    for (char16_t& unit : units) unit = UpperUnit(unit);
    return units;
}

std::u16string Folded(const std::string& text) { return Folded(text.data(), text.size()); }

bool IsAscii(const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

bool SameName(const char* a, std::size_t aSize, const std::string& b) {
    if (IsAscii(a, aSize) && IsAscii(b.data(), b.size())) return SameText(a, aSize, b);
    return Folded(a, aSize) == Folded(b);
}

bool SameName(const std::string& a, const std::string& b) { return SameName(a.data(), a.size(), b); }

// One spelling for every letter case of a name, for map keys.
std::string NameKey(const std::string& name) { return wtf8::FromWide(Folded(name)); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Windows' usual limit, terminating zero included.
constexpr std::size_t kMaxPath = 260;
constexpr unsigned kErrorPathNotFound = 3;
constexpr unsigned kErrorInvalidName = 123;
constexpr unsigned kErrorDirectory = 267;  // not a folder
// A search that breaks off midway, as over a lost network connection.
constexpr unsigned kErrorUnexpectedNetwork = 59;

// ---- File system ----------------------------------------------------------

struct Node {
    std::string name;
    std::uint32_t attributes = 0;
    std::string bytes;
    bool heldOpen = false;
    bool sharedHold = false;     // open elsewhere with delete sharing
    bool pendingDelete = false;  // deleted, but its name stays while held
    bool denied = false;
    std::string linkTarget;  // of a link
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;

    bool IsDir() const { return (attributes & platform::faDirectory) != 0; }
    bool IsLink() const { return (attributes & platform::faReparsePoint) != 0 && !linkTarget.empty(); }

    Node* Child(const char* childName, std::size_t size) const {
        for (const auto& child : children)
            if (SameName(childName, size, child->name)) return child.get();
        return nullptr;
    }
};

// Frees a tree level by level, so that depth costs no stack.
void Dismantle(std::unique_ptr<Node> root) {
    std::vector<std::unique_ptr<Node>> pending;
    pending.push_back(std::move(root));
    while (!pending.empty()) {
        std::unique_ptr<Node> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children) pending.push_back(std::move(child));
    }
}

struct Search {
    std::string pattern;
    const Node* folder = nullptr;
    std::vector<platform::SearchEntry> entries;
    std::size_t next = 0;
    unsigned endError = 0;  // once the entries run out
};

struct OpenFile {
    std::string path;
    const Node* node = nullptr;
    std::string bytes;
    std::size_t position = 0;
};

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

struct TopWindow {
    platform::WindowHandle handle;
    std::string className;
    std::string caption;
    std::function<void()> onClose;
    bool closes = true;
    bool alive = true;
    WindowProcessBehaviour process;
    bool processEnded = false;
    bool answered = false;
    std::uint32_t endsAt = 0;
};

// Another program's handle with delete sharing; -1: let go only by LetGo.
struct Hold {
    Node* node;
    std::int64_t releaseAt;
};

struct State {
    State() {
        auto drive = std::make_unique<Node>();
        drive->name = "C:";
        drive->attributes = platform::faDirectory;
        roots.push_back(std::move(drive));
    }
    State(State&&) = default;
    State& operator=(State&&) = default;
    ~State() {
        for (auto& root : roots) Dismantle(std::move(root));
    }

    std::vector<Event> events;
    bool keepLog = true;

    std::vector<std::unique_ptr<Node>> roots;  // name "C:" or "\\server\share"
    std::string currentFolder = "C:\\";

    std::map<std::intptr_t, Search> searches;
    int maxOpenSearches = 0;
    std::vector<std::string> removedWhileSearched;
    std::vector<Hold> holds;
    std::vector<const Node*> failSearchOpen;
    std::map<const Node*, std::size_t> failSearchAfter;

    std::map<std::intptr_t, OpenFile> files;
    int filesOpened = 0;
    std::string exePath = "C:\\Program\\Uninstall.exe";
    bool exePathFits = true;
    std::map<std::string, unsigned> openErrors;  // lower-case path ("" for any) -> code
    std::size_t readChunk = 0;
    bool readFails = false;
    std::size_t readFailAfter = 0;
    unsigned readFailCode = 0;
    std::size_t bytesDelivered = 0;
    unsigned closeError = 0;

    std::map<KeyId, Key> keys;
    std::map<platform::RegistryKey, KeyId> openKeys;
    platform::RegistryKey nextKey = 0x8000;
    std::vector<KeyOpen> keyOpens;
    int badKeyCloses = 0;
    std::size_t overstateReadSize = 0;

    bool shellFound = false;
    bool shellPathOk = false;
    std::string shellBuffer;
    bool shellBufferTerminated = true;
    bool shellAllocator = true;
    std::vector<platform::ItemList> shellLists;  // given and not yet freed
    int shellGiven = 0;
    int shellFreed = 0;
    int shellBadFrees = 0;
    std::uintptr_t nextList = 0x10000;
    std::vector<platform::WindowHandle> shellOwners;

    std::vector<TopWindow> windows;
    std::uintptr_t nextWindow = 0x50000;
    std::vector<CloseRequest> closeRequests;
    int openProcesses = 0;
    std::uint32_t now = 1000;
};

State g;
std::intptr_t g_nextHandle = 1000;  // never reused, also across Reset

void Record(const std::string& op, const std::string& arg, bool ok = true) {
    if (g.keepLog) g.events.push_back(Event{op, arg, ok});
}

// ---- Paths ------------------------------------------------------------------

struct Lookup {
    Node* node = nullptr;
    bool parentExists = false;  // tells a missing file (2) from a missing folder (3)
    unsigned error = 0;         // why nothing was found: 123 for an invalid name
    bool fileAsFolder = false;  // a file named with a trailing separator
};

Node* Root(const std::string& name, bool create) {
    for (const auto& root : g.roots)
        if (SameName(root->name, name)) return root.get();
    if (!create) return nullptr;
    auto root = std::make_unique<Node>();
    root->name = name;
    root->attributes = platform::faDirectory;
    g.roots.push_back(std::move(root));
    return g.roots.back().get();
}

// Where a path's parts begin, and how to read them.
struct Anchor {
    bool ok = false;
    bool literal = false;  // the long form
    std::string root;      // "C:" or "\\server\share"
    std::string text;      // the path whose parts are read, from `from` on
    std::size_t from = 0;
};

std::size_t SkipPart(const std::string& text, std::size_t at, bool literal) {
    while (at < text.size() && !(text[at] == '\\' || (!literal && text[at] == '/'))) ++at;
    return at;
}

Anchor Anchored(const std::string& path) {
    Anchor anchor;
    if (path.empty()) return anchor;
    if (path.compare(0, 4, "\\\\?\\") == 0) {
        anchor.literal = true;
        if (path.compare(4, 4, "UNC\\") == 0) {
            const std::size_t server = SkipPart(path, 8, true);
            const std::size_t share = SkipPart(path, server + 1, true);
            if (server == 8 || server >= path.size() || share == server + 1) return anchor;
            anchor.root = "\\\\" + path.substr(8, share - 8);
            anchor.from = share;
        } else if (path.size() >= 7 && IsLetter(path[4]) && path[5] == ':' && path[6] == '\\') {
            anchor.root = std::string(1, static_cast<char>(path[4] & ~0x20)) + ":";
            anchor.from = 6;
        } else {
            return anchor;
        }
        anchor.text = path;
        anchor.ok = true;
        return anchor;
    }
    if (path.size() >= kMaxPath) return anchor;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        std::size_t at = 2;
        while (at < path.size() && IsSeparator(path[at])) ++at;
        const std::size_t server = SkipPart(path, at, false);
        std::size_t shareStart = server;
        while (shareStart < path.size() && IsSeparator(path[shareStart])) ++shareStart;
        const std::size_t share = SkipPart(path, shareStart, false);
        if (server == at || share == shareStart) return anchor;
        anchor.root = "\\\\" + path.substr(at, server - at) + "\\" + path.substr(shareStart, share - shareStart);
        anchor.text = path;
        anchor.from = share;
    } else if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') {
        anchor.root = std::string(1, static_cast<char>(path[0] & ~0x20)) + ":";
        if (path.size() == 2 || !IsSeparator(path[2])) {
            // Relative to the drive's current folder.
            const Anchor current = Anchored(g.currentFolder);
            if (current.ok && SameName(current.root, anchor.root))
                anchor.text = g.currentFolder + "\\" + path.substr(2);
            else
                anchor.text = anchor.root + "\\" + path.substr(2);
            anchor.from = 2;
        } else {
            anchor.text = path;
            anchor.from = 2;
        }
    } else {
        const Anchor current = Anchored(g.currentFolder);
        if (!current.ok) return anchor;
        anchor.root = current.root;
        anchor.text = IsSeparator(path[0]) ? current.root + path : g.currentFolder + "\\" + path;
        anchor.from = 2;
    }
    anchor.ok = true;
    return anchor;
}

// Reads an anchored path's parts in order. The usual form skips runs of
// separators; the long form takes exactly one between parts, and an empty
// part (a doubled separator) makes it an invalid name.
class PartReader {
public:
    PartReader(const Anchor& anchor, bool literal) : text_(anchor.text), at_(anchor.from), literal_(literal) {}

    // False at the end, or at an empty part of the long form (Invalid()).
    bool Next(const char*& part, std::size_t& size) {
        std::size_t start = at_;
        if (literal_) {
            if (start < text_.size()) ++start;
            if (start < text_.size() && text_[start] == '\\') {
                invalid_ = true;
                return false;
            }
        } else {
            while (start < text_.size() && IsSeparator(text_[start])) ++start;
        }
        if (start >= text_.size()) return false;
        at_ = SkipPart(text_, start, literal_);
        part = text_.data() + start;
        size = at_ - start;
        return true;
    }

    // Whether the part just read is the last: only separators follow it.
    bool AtLast() const {
        std::size_t rest = at_;
        while (rest < text_.size() && IsSeparator(text_[rest])) ++rest;
        return rest >= text_.size();
    }

    bool Invalid() const { return invalid_; }

private:
    const std::string& text_;
    std::size_t at_;
    bool literal_;
    bool invalid_ = false;
};

bool IsDots(const char* part, std::size_t size) {
    return (size == 1 && part[0] == '.') || (size == 2 && part[0] == '.' && part[1] == '.');
}

Lookup Find(const std::string& path, bool followLastLink, int depth = 0);

Node* FollowLink(Node* node, int depth) {
    if (depth > 16) return nullptr;
    return Find(node->linkTarget, true, depth + 1).node;
}

Lookup Find(const std::string& path, bool followLastLink, int depth) {
    Lookup result;
    const Anchor anchor = Anchored(path);
    if (!anchor.ok) {
        result.error = path.compare(0, 4, "\\\\?\\") == 0 ? kErrorInvalidName : kErrorPathNotFound;
        return result;
    }
    const std::string& text = anchor.text;
    // A trailing separator names what a link points to.
    const bool trailing = text.size() > anchor.from && IsSeparator(text.back());
    if (trailing) followLastLink = true;
    Node* node = Root(anchor.root, false);
    if (!node) return result;
    PartReader parts(anchor, anchor.literal);
    const char* part = nullptr;
    std::size_t size = 0;
    while (parts.Next(part, size)) {
        const bool dots = IsDots(part, size);
        if (anchor.literal && (dots || std::memchr(part, '/', size)))
            return Lookup{nullptr, false, kErrorInvalidName};
        if (dots) {
            if (size == 2 && node->parent) node = node->parent;
            continue;
        }
        if (!node->IsDir()) return Lookup{};
        if (node->IsLink()) {
            node = FollowLink(node, depth);
            if (!node || !node->IsDir()) return Lookup{};
        }
        Node* child = node->Child(part, size);
        result.parentExists = parts.AtLast();
        if (!child) return result;
        node = child;
    }
    if (parts.Invalid()) return Lookup{nullptr, false, kErrorInvalidName};
    if (followLastLink && node->IsLink()) {
        node = FollowLink(node, depth);
        if (!node) return Lookup{};
    }
    // "a.txt\" names no file: opening it is an invalid name, while asking
    // about it finds nothing.
    if (trailing && !node->IsDir()) return Lookup{nullptr, false, 0, true};
    result.node = node;
    result.parentExists = true;
    return result;
}

Node* Make(const std::string& path, bool lastIsFolder) {
    const Anchor anchor = Anchored(path);
    if (!anchor.ok) throw std::invalid_argument("fake: bad path " + path);
    Node* node = Root(anchor.root, true);
    // Set-up is read leniently: a fixture may spell a long path loosely.
    PartReader parts(anchor, false);
    const char* part = nullptr;
    std::size_t size = 0;
    while (parts.Next(part, size)) {
        const bool last = parts.AtLast();
        Node* child = node->Child(part, size);
        if (!child) {
            auto made = std::make_unique<Node>();
            made->name.assign(part, size);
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

std::string FullPath(const Node* node) {
    std::string path;
    for (const Node* n = node; n; n = n->parent) path = n->parent ? "\\" + n->name + path : n->name + path;
    return path;
}

void Detach(Node* node) {
    g.holds.erase(std::remove_if(g.holds.begin(), g.holds.end(), [node](const Hold& hold) { return hold.node == node; }),
                  g.holds.end());
    auto& siblings = node->parent->children;
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [node](const std::unique_ptr<Node>& child) { return child.get() == node; });
    std::unique_ptr<Node> gone = std::move(*it);
    siblings.erase(it);
    Dismantle(std::move(gone));
}

Node* Existing(const std::string& path) {
    Node* node = Find(path, false).node;
    if (!node) throw std::invalid_argument("fake: no entry " + path);
    return node;
}

// A holder lets go: a name deleted meanwhile goes with it.
void Release(Node* node) {
    node->sharedHold = false;
    if (node->pendingDelete) Detach(node);
    else g.holds.erase(std::remove_if(g.holds.begin(), g.holds.end(), [node](const Hold& hold) { return hold.node == node; }),
                       g.holds.end());
}

// Holders whose time has come let go; run whenever the clock moves.
void Settle() {
    for (std::size_t i = 0; i < g.holds.size();) {
        if (g.holds[i].releaseAt >= 0 && g.holds[i].releaseAt <= std::int64_t{g.now}) Release(g.holds[i].node);
        else ++i;
    }
}

void Advance(std::uint32_t ms) {
    g.now += ms;
    Settle();
}

// ---- Searches -------------------------------------------------------------

// Over folded UTF-16 units: '?' stands for one unit, as the system's does.
bool WildcardMatch(const char16_t* pattern, const char16_t* name) {
    if (*pattern == 0) return *name == 0;
    if (*pattern == u'*') {
        for (const char16_t* rest = name;; ++rest) {
            if (WildcardMatch(pattern + 1, rest)) return true;
            if (*rest == 0) return false;
        }
    }
    if (*name == 0) return false;
    if (*pattern == u'?' || *pattern == *name) return WildcardMatch(pattern + 1, name + 1);
    return false;
}

bool NameMatches(const std::string& wildcard, const std::string& name) {
    if (wildcard == "*.*" || wildcard == "*") return true;
    return WildcardMatch(Folded(wildcard).c_str(), Folded(name).c_str());
}

bool FolderSearched(const Node* folder) {
    for (const auto& search : g.searches)
        if (search.second.folder == folder) return true;
    return false;
}

bool FileIsOpen(const Node* node) {
    for (const auto& file : g.files)
        if (file.second.node == node) return true;
    return false;
}

// The place a path names, the same for every spelling of it: root and parts,
// lower case, "." and ".." resolved as the usual form does.
std::string OpenErrorKey(const std::string& path) {
    if (path.empty()) return {};
    const Anchor anchor = Anchored(path);
    if (!anchor.ok) return NameKey(path);
    std::vector<std::string> names;
    PartReader parts(anchor, anchor.literal);
    const char* part = nullptr;
    std::size_t size = 0;
    while (parts.Next(part, size)) {
        const std::string name = NameKey(std::string(part, size));
        if (name == "..") {
            if (!names.empty()) names.pop_back();
        } else if (name != ".") {
            names.push_back(name);
        }
    }
    if (parts.Invalid()) return NameKey(path);
    std::string key = NameKey(anchor.root);
    for (const std::string& name : names) key += "\\" + name;
    return key;
}

// ---- Registry -------------------------------------------------------------

KeyId IdOf(platform::RootKey root, const std::string& path) {
    return KeyId(root == platform::RootKey::CurrentUser ? 0 : 1, NameKey(path));
}

std::string RootName(platform::RootKey root) { return root == platform::RootKey::CurrentUser ? "HKCU" : "HKLM"; }

Value& ValueAt(platform::RootKey root, const std::string& path, const std::string& name) {
    return g.keys[IdOf(root, path)].values[NameKey(name)];
}

// ---- Windows --------------------------------------------------------------

TopWindow* WindowOf(platform::WindowHandle handle) {
    for (TopWindow& window : g.windows)
        if (window.handle == handle) return &window;
    return nullptr;
}

}  // namespace

// ---- Log ------------------------------------------------------------------

namespace detail {

void Record(const std::string& op, const std::string& arg, bool ok) { fake::Record(op, arg, ok); }

void ResetSystem() {
    { const State old = std::move(g); }
    g = State();
}

}  // namespace detail

void KeepLog(bool keep) { g.keepLog = keep; }

const std::vector<Event>& Events() { return g.events; }

std::vector<std::string> Log() {
    std::vector<std::string> lines;
    for (const Event& event : g.events) lines.push_back(event.op + " " + event.arg);
    return lines;
}

std::vector<std::string> Log(const std::string& op) {
    std::vector<std::string> args;
    for (const Event& event : g.events)
        if (event.op == op) args.push_back(event.arg);
    return args;
}

std::vector<std::string> Succeeded(const std::string& op) {
    std::vector<std::string> args;
    for (const Event& event : g.events)
        if (event.op == op && event.ok) args.push_back(event.arg);
    return args;
}

void ClearLog() { g.events.clear(); }

int IndexOf(const std::string& op, const std::string& arg) {
    for (std::size_t i = 0; i < g.events.size(); ++i)
        if (g.events[i].op == op && (arg.empty() || g.events[i].arg == arg)) return static_cast<int>(i);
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

void SetAttributes(const std::string& path, std::uint32_t attributes) { Existing(path)->attributes = attributes; }
void SetHeldOpen(const std::string& path, bool held) { Existing(path)->heldOpen = held; }

void HoldSharingDelete(const std::string& path, int releaseAfterMs) {
    Node* node = Existing(path);
    node->sharedHold = true;
    g.holds.push_back(Hold{node, releaseAfterMs < 0 ? -1 : std::int64_t{g.now} + releaseAfterMs});
}

void LetGo(const std::string& path) { Release(Existing(path)); }
void SetDenied(const std::string& path, bool denied) { Existing(path)->denied = denied; }
void SetCurrentFolder(const std::string& path) { g.currentFolder = path; }

bool Exists(const std::string& path) { return Find(path, false).node != nullptr; }

bool IsFolder(const std::string& path) {
    const Node* node = Find(path, false).node;
    return node && node->IsDir();
}

bool IsFile(const std::string& path) {
    const Node* node = Find(path, false).node;
    return node && !node->IsDir();
}

std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> out;
    std::vector<const Node*> pending;
    if (const Node* node = Find(folder, false).node) pending.push_back(node);
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        for (const auto& child : node->children) {
            out.push_back(FullPath(child.get()) + (child->IsDir() ? "\\" : ""));
            if (!child->IsLink()) pending.push_back(child.get());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

void FailSearchOpen(const std::string& folder) { g.failSearchOpen.push_back(Existing(folder)); }
void FailSearchAfter(const std::string& folder, std::size_t entries) { g.failSearchAfter[Existing(folder)] = entries; }
int OpenSearches() { return static_cast<int>(g.searches.size()); }
int MaxOpenSearches() { return g.maxOpenSearches; }
const std::vector<std::string>& RemovedWhileSearched() { return g.removedWhileSearched; }

// ---- Files set-up -----------------------------------------------------------

void SetExecutablePath(const std::string& path) {
    g.exePath = path;
    g.exePathFits = true;
}

void SetExecutablePathTooLong() { g.exePathFits = false; }

void FailOpen(const std::string& path, unsigned code) { g.openErrors[OpenErrorKey(path)] = code; }

void SetReadChunk(std::size_t bytes) { g.readChunk = bytes; }

void FailReadAfter(std::size_t bytes, unsigned code) {
    g.readFails = true;
    g.readFailAfter = bytes;
    g.readFailCode = code;
}

void FailClose(unsigned code) { g.closeError = code; }
int OpenFiles() { return static_cast<int>(g.files.size()); }
int FilesOpened() { return g.filesOpened; }

// ---- Registry set-up --------------------------------------------------------

void AddRegistryKey(platform::RootKey root, const std::string& path) { g.keys[IdOf(root, path)]; }

void DenyRegistryKey(platform::RootKey root, const std::string& path) { g.keys[IdOf(root, path)].denied = true; }

void SetRegistryValue(platform::RootKey root, const std::string& path, const std::string& name,
                      std::uint32_t type, const std::string& bytes) {
    Value& value = ValueAt(root, path, name);
    value.type = type;
    value.bytes = bytes;
}

void SetRegistryString(platform::RootKey root, const std::string& path, const std::string& name,
                       const std::string& text, std::uint32_t type) {
    const std::u16string wide = wtf8::ToWide<std::u16string>(text) + u'\0';
    std::string bytes;
    for (char16_t unit : wide) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    SetRegistryValue(root, path, name, type, bytes);
}

void RemoveValueBeforeRead(platform::RootKey root, const std::string& path, const std::string& name) {
    ValueAt(root, path, name).removeBeforeRead = true;
}

void GrowValueBeforeRead(platform::RootKey root, const std::string& path, const std::string& name,
                         std::size_t extra) {
    ValueAt(root, path, name).growBeforeRead = extra;
}

void OverstateReadSize(std::size_t extra) { g.overstateReadSize = extra; }
const std::vector<KeyOpen>& RegistryOpens() { return g.keyOpens; }
int OpenRegistryKeys() { return static_cast<int>(g.openKeys.size()); }
int BadRegistryCloses() { return g.badKeyCloses; }

// ---- Shell set-up -------------------------------------------------------------

void SetShellLocation(bool found) { g.shellFound = found; }

void SetShellPath(const std::string& path) {
    g.shellFound = true;
    g.shellPathOk = true;
    g.shellBuffer = path;
    g.shellBufferTerminated = true;
}

void SetShellPathBuffer(const std::string& raw) {
    g.shellFound = true;
    g.shellPathOk = true;
    g.shellBuffer = raw;
    g.shellBufferTerminated = false;
}

void SetShellPathFails() {
    g.shellFound = true;
    g.shellPathOk = false;
}

void SetShellAllocator(bool available) { g.shellAllocator = available; }
int ShellListsGiven() { return g.shellGiven; }
int ShellListsFreed() { return g.shellFreed; }
int ShellBadFrees() { return g.shellBadFrees; }
const std::vector<platform::WindowHandle>& ShellOwners() { return g.shellOwners; }

// ---- Windows set-up -----------------------------------------------------------

platform::WindowHandle AddTopWindow(const std::string& className, const std::string& caption,
                                    std::function<void()> onClose, bool closes) {
    auto handle = reinterpret_cast<platform::WindowHandle>(g.nextWindow += 0x10);
    TopWindow window;
    window.handle = handle;
    window.className = className;
    window.caption = caption;
    window.onClose = std::move(onClose);
    window.closes = closes;
    g.windows.push_back(std::move(window));
    return handle;
}

void SetWindowProcess(platform::WindowHandle handle, WindowProcessBehaviour behaviour) {
    TopWindow* window = WindowOf(handle);
    if (!window) throw std::invalid_argument("fake: no such window");
    window->process = std::move(behaviour);
}

const std::vector<CloseRequest>& CloseRequests() { return g.closeRequests; }
int OpenProcesses() { return g.openProcesses; }
std::uint32_t Now() { return g.now; }
void SetNow(std::uint32_t ms) {
    g.now = ms;
    Settle();
}

void Reset() {
    detail::ResetToolkit();
    detail::ResetSystem();
}

}  // namespace fake

// ---- The platform, over the fake's state ----------------------------------------

namespace platform {

using namespace fake;

bool ExecutablePath(std::string& path) {
    Record("exe-path", g.exePath, g.exePathFits);
    if (!g.exePathFits) return false;
    path = g.exePath;
    return true;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (handle_ == -1) return;
    const auto it = g.files.find(handle_);
    if (it == g.files.end()) return;
    Record("close-file", it->second.path);
    g.files.erase(it);
}

unsigned ReadOnlyFile::Open(const std::string& path) {
    auto fail = [&path](unsigned code) {
        Record("open-file", path, false);
        return code;
    };
    for (const std::string& which : {OpenErrorKey(path), std::string()}) {
        const auto injected = g.openErrors.find(which);
        if (injected != g.openErrors.end()) return fail(injected->second);
    }
    const Lookup found = Find(path, true);
    if (found.fileAsFolder) return fail(kErrorInvalidName);
    if (found.error) return fail(found.error);
    if (!found.node) return fail(found.parentExists ? 2 : 3);
    // A name pending deletion cannot be opened again.
    if (found.node->IsDir() || found.node->denied || found.node->pendingDelete) return fail(5);  // ERROR_ACCESS_DENIED
    handle_ = g_nextHandle++;
    g.files[handle_] = OpenFile{path, found.node, found.node->bytes, 0};
    ++g.filesOpened;
    Record("open-file", path);
    return 0;
}

unsigned ReadOnlyFile::Read(char* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    const auto it = g.files.find(handle_);
    if (it == g.files.end()) return 6;  // ERROR_INVALID_HANDLE
    OpenFile& file = it->second;
    if (g.readFails && g.bytesDelivered >= g.readFailAfter) return g.readFailCode;
    std::size_t count = std::min(size, file.bytes.size() - file.position);
    if (g.readChunk) count = std::min(count, g.readChunk);
    if (g.readFails) count = std::min(count, g.readFailAfter - g.bytesDelivered);
    if (count) std::memcpy(buffer, file.bytes.data() + file.position, count);
    file.position += count;
    g.bytesDelivered += count;
    got = count;
    return 0;
}

unsigned ReadOnlyFile::Close() {
    const auto it = g.files.find(handle_);
    handle_ = -1;
    if (it == g.files.end()) return 6;
    Record("close-file", it->second.path, g.closeError == 0);
    g.files.erase(it);
    return g.closeError;
}

bool DirectorySearch::First(const std::string& pattern, std::uint32_t mask, SearchEntry& entry) {
    Close();
    mask_ = mask;
    error_ = 0;
    std::string folder;
    std::string wildcard = pattern;
    const bool literal = pattern.compare(0, 4, "\\\\?\\") == 0;
    const std::size_t cut = literal ? pattern.find_last_of('\\') : pattern.find_last_of("\\/");
    if (cut != std::string::npos) {
        folder = pattern.substr(0, cut + 1);
        wildcard = pattern.substr(cut + 1);
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        folder = pattern.substr(0, 2);
        wildcard = pattern.substr(2);
    }
    // The folder part is looked up as a folder: its separator names what a
    // link points to, as the system's search does.
    const Lookup found = Find(folder.empty() ? g.currentFolder : folder, true);
    const Node* node = found.node;
    const bool refused =
        node && std::count(g.failSearchOpen.begin(), g.failSearchOpen.end(), node) != 0;
    auto fail = [&](unsigned error) {
        error_ = error;
        Record("search-fail", pattern, false);
        return false;
    };
    if (refused) return fail(5);
    if (found.fileAsFolder || wildcard.empty()) return fail(kErrorInvalidName);
    if (!node) return fail(found.error ? found.error : kErrorPathNotFound);
    if (!node->IsDir()) return fail(kErrorDirectory);
    Search search;
    search.pattern = pattern;
    search.folder = node;
    std::vector<SearchEntry> all;
    if (node->parent) {
        all.push_back(SearchEntry{".", faDirectory});
        all.push_back(SearchEntry{"..", faDirectory});
    }
    for (const auto& child : node->children) all.push_back(SearchEntry{child->name, child->attributes});
    for (const SearchEntry& match : all)
        if (NameMatches(wildcard, match.name)) search.entries.push_back(match);
    const auto limit = g.failSearchAfter.find(node);
    if (limit != g.failSearchAfter.end() && search.entries.size() > limit->second) {
        search.entries.resize(limit->second);
        search.endError = kErrorUnexpectedNetwork;
    }
    // Nothing matched: no error, as the system's search says "not found".
    if (search.entries.empty()) return fail(search.endError);
    handle_ = g_nextHandle++;
    g.searches[handle_] = std::move(search);
    g.maxOpenSearches = std::max(g.maxOpenSearches, static_cast<int>(g.searches.size()));
    Record("search-open", pattern);
    // Like the system's search, the first entry is given whatever the mask;
    // the mask is applied here, as the run-time does.
    Search& open = g.searches[handle_];
    const SearchEntry first = open.entries[open.next++];
    if (PassesAttributeMask(first.attributes, mask_)) {
        entry = first;
        return true;
    }
    return Next(entry);
}

bool DirectorySearch::Next(SearchEntry& entry) {
    const auto it = g.searches.find(handle_);
    if (it == g.searches.end()) return false;
    Search& search = it->second;
    while (search.next < search.entries.size()) {
        const SearchEntry& found = search.entries[search.next++];
        if (PassesAttributeMask(found.attributes, mask_)) {
            entry = found;
            return true;
        }
    }
    error_ = search.endError;
    return false;
}

void DirectorySearch::Close() {
    if (handle_ == -1) return;
    const auto it = g.searches.find(handle_);
    if (it != g.searches.end()) {
        Record("search-close", it->second.pattern);
        g.searches.erase(it);
    }
    handle_ = -1;
}

// Why nothing was found at a path, as the system numbers it.
unsigned NotFound(const Lookup& found) {
    if (found.fileAsFolder) return kErrorInvalidName;
    if (found.error) return found.error;
    return found.parentExists ? 2 : kErrorPathNotFound;
}

unsigned DeleteFileAt(const std::string& path) {
    const Lookup found = Find(path, false);
    Node* node = found.node;
    unsigned error = 0;
    if (!node) error = NotFound(found);
    else if (!node->parent || node->IsDir() || (node->attributes & faReadOnly) || node->denied || node->pendingDelete)
        error = 5;  // ERROR_ACCESS_DENIED
    else if (node->heldOpen || FileIsOpen(node))
        error = 32;  // ERROR_SHARING_VIOLATION
    Record("delete", path, error == 0);
    if (error) return error;
    if (node->sharedHold) node->pendingDelete = true;
    else Detach(node);
    return 0;
}

unsigned RemoveEmptyFolder(const std::string& path) {
    const Lookup found = Find(path, false);
    Node* node = found.node;
    unsigned error = 0;
    if (!node) error = NotFound(found);
    else if (!node->IsDir()) error = kErrorDirectory;
    else if (!node->parent || node->denied) error = 5;
    // A link goes by itself, whatever its target holds.
    else if (!node->IsLink() && !node->children.empty()) error = 145;  // ERROR_DIR_NOT_EMPTY
    else if (FolderSearched(node)) {
        g.removedWhileSearched.push_back(path);
        error = 32;
    }
    Record("rmdir", path, error == 0);
    if (!error) Detach(node);
    return error;
}

unsigned RemoveLink(const std::string& path) {
    const Lookup found = Find(path, false);
    Node* node = found.node;
    unsigned error = 0;
    if (!node) error = NotFound(found);
    else if (!node->parent || !node->IsLink()) error = kErrorNotAReparsePoint;
    else if (node->denied) error = 5;
    Record("rmlink", path, error == 0);
    if (!error) Detach(node);
    return error;
}

std::string ErrorText(unsigned error) {
    // Wine's texts, for the numbers the tests meet.
    static const std::map<unsigned, std::string> kTexts = {
        {2, "File not found."},          {3, "Path not found."},
        {5, "Access denied."},           {32, "Sharing violation."},
        {33, "Lock violation."},         {59, "An unexpected network error occurred."},
        {123, "Invalid name."},          {145, "Directory is not empty."},
        {267, "Directory name invalid."}};
    const auto text = kTexts.find(error);
    return text == kTexts.end() ? std::string() : text->second;
}

bool FolderExists(const std::string& path) {
    const Lookup found = Find(path, false);
    const Node* node = found.node;
    // Only "not found" answers say for sure that nothing is there; an
    // invalid name does not.
    const bool exists = node ? node->IsDir() || node->IsLink() : found.error == kErrorInvalidName;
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
    const auto found = g.keys.find(IdOf(root, path));
    const bool ok = found != g.keys.end() && !found->second.denied;
    g.keyOpens.push_back(KeyOpen{root, path, access, ok});
    Record("reg-open", RootName(root) + "\\" + path, ok);
    if (!ok) return false;
    key = g.nextKey++;
    g.openKeys[key] = found->first;
    return true;
}

bool QueryRegistryValue(RegistryKey key, const std::string& name, std::uint32_t& type, std::uint8_t* data,
                        std::uint32_t& size) {
    const auto open = g.openKeys.find(key);
    auto fail = [&name, data] {
        Record("reg-query", name + (data ? " (data)" : " (size)"), false);
        return false;
    };
    if (open == g.openKeys.end()) return fail();
    Key& stored = g.keys[open->second];
    auto it = stored.values.find(NameKey(name));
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
        if (g.overstateReadSize) {
            std::memcpy(data, value.bytes.data(), std::min(size, actual));
            size = actual + static_cast<std::uint32_t>(g.overstateReadSize);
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

std::string RegistryText(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return wtf8::FromWide(text);
}

void CloseRegistryKey(RegistryKey key) {
    const bool ok = g.openKeys.erase(key) == 1;
    if (!ok) ++g.badKeyCloses;
    Record("reg-close", std::to_string(key), ok);
}

bool ShellFolderLocation(WindowHandle owner, int folderId, ItemList& list) {
    g.shellOwners.push_back(owner);
    const bool found = g.shellFound && folderId == kCsidlAppData;
    Record("shell-location", std::to_string(folderId), found);
    if (!found) return false;
    list = reinterpret_cast<ItemList>(g.nextList += 0x10);
    g.shellLists.push_back(list);
    ++g.shellGiven;
    return true;
}

bool ShellPathFromItemList(ItemList list, std::string& path) {
    const bool known = std::count(g.shellLists.begin(), g.shellLists.end(), list) != 0;
    const bool ok = known && g.shellPathOk;
    // The system's buffer holds 260 characters; the path ends at its first
    // zero, and a buffer without one gives no path.
    std::u16string buffer = wtf8::ToWide<std::u16string>(g.shellBuffer);
    if (g.shellBufferTerminated) buffer.push_back(u'\0');
    if (buffer.size() > kMaxPath) buffer.resize(kMaxPath);
    const std::size_t zero = buffer.find(u'\0');
    const std::string text = zero == std::u16string::npos ? std::string() : wtf8::FromWide(buffer.data(), zero);
    Record("shell-path", ok ? text : std::string(), ok);
    if (!ok) return false;
    path = text;
    return true;
}

bool ShellFreeItemList(ItemList list) {
    if (!g.shellAllocator) {
        Record("shell-free", "no allocator", false);
        return false;
    }
    const auto it = std::find(g.shellLists.begin(), g.shellLists.end(), list);
    if (it == g.shellLists.end()) {
        ++g.shellBadFrees;
        Record("shell-free", "unknown list", false);
        return true;
    }
    g.shellLists.erase(it);
    ++g.shellFreed;
    Record("shell-free", "");
    return true;
}

WindowHandle FindTopWindow(const std::string& className, const std::string& caption) {
    Record("find-window", className + "|" + caption);
    for (const TopWindow& window : g.windows)
        if (window.alive && SameText(window.className, className) && SameText(window.caption, caption))
            return window.handle;
    return nullptr;
}

bool SendCloseRequest(WindowHandle handle, unsigned timeoutMs) {
    TopWindow* window = WindowOf(handle);
    const bool known = window && window->alive;
    const std::string caption = known ? window->caption : std::string();
    g.closeRequests.push_back(CloseRequest{handle, caption, timeoutMs});
    if (!known) {
        Record("close-request", caption, false);
        return false;
    }
    if (!window->process.answers || window->process.answerMs > timeoutMs) {
        Advance(timeoutMs);
        Record("close-request", caption, false);
        return false;
    }
    Advance(window->process.answerMs);
    window->answered = true;
    window->endsAt = g.now + static_cast<std::uint32_t>(std::max(window->process.endsAfterMs, 0));
    Record("close-request", caption);
    if (window->closes) window->alive = false;
    if (window->onClose) {
        std::function<void()> onClose = window->onClose;
        onClose();
    }
    return true;
}

WindowProcess::~WindowProcess() {
    if (handle_) --g.openProcesses;
}

bool WindowProcess::Open(WindowHandle handle) {
    const TopWindow* window = WindowOf(handle);
    const bool ok = window && window->process.available;
    Record("process-open", window ? window->caption : std::string(), ok);
    if (!ok) return false;
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    ++g.openProcesses;
    return true;
}

bool WindowProcess::WaitForEnd(unsigned timeoutMs) {
    TopWindow* window = WindowOf(reinterpret_cast<WindowHandle>(handle_));
    if (!window) {
        Record("process-wait", std::to_string(timeoutMs), false);
        return false;
    }
    const bool ends = window->processEnded ||
                      (window->answered && window->process.endsAfterMs >= 0 &&
                       std::int64_t{window->endsAt} - g.now <= std::int64_t{timeoutMs});
    Record("process-wait", std::to_string(timeoutMs), ends);
    if (!ends) {
        Advance(timeoutMs);
        return false;
    }
    if (!window->processEnded) {
        Advance(window->endsAt > g.now ? window->endsAt - g.now : 0);
        window->processEnded = true;
        Record("process-end", window->caption);
        if (window->process.onEnd) window->process.onEnd();
    }
    return true;
}

std::uint32_t TickCount() { return g.now; }

void Pause(unsigned ms) {
    Record("pause", std::to_string(ms));
    Advance(ms);
}

}  // namespace platform
