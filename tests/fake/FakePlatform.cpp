// The operating system half of the fake: a tree of entries, registry keys
// and values, the shell's one folder and other programs' windows, all in one
// struct that Reset replaces.
#include "FakePlatform.h"

#include "FakeInternal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>

namespace fake {

namespace {

// Plain ASCII tests, so neither this nor Upper depends on the locale. A byte outside A-Z and a-z
// passes through Upper unchanged, so accented letters match only when their bytes are equal.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Takes a pointer and a size so that one part of a longer path can be compared in place, without
// cutting out a string for each child.
bool SameName(const char* a, std::size_t size, const std::string& b) {
    if (size != b.size()) return false;
    for (std::size_t i = 0; i < size; ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

bool SameName(const std::string& a, const std::string& b) { return SameName(a.data(), a.size(), b); }

// One spelling for every letter case of a name, for map keys.
std::string NameKey(std::string name) {
    for (char& c : name) c = Upper(c);
    return name;
}

// ---- Entries ----------------------------------------------------------------

struct Node {
    // The spelling it was made with. Child compares without letter case, while FullPath and the
    // listing give back this spelling.
    std::string name;
    bool folder = false;
    bool link = false;
    bool readOnly = false;
    std::string target;  // of a folder link or a Unix file link
    bool unixLink = false;  // a Unix link to a file, which the listing shows as a plain file
    std::string bytes;
    // ReadFileInPieces counts this up before it hands out bytes and down after, and DeleteFileAt
    // answers with a sharing violation while it is not zero.
    int readers = 0;             // reads of this program now running
    bool held = false;           // open elsewhere without delete sharing
    bool sharedHold = false;     // open elsewhere with delete sharing
    // The entry still counts for Find, for the listing and for its folder's emptiness, but it
    // cannot be opened. Release detaches it at last.
    bool pendingDelete = false;  // deleted, but its name stays while held
    // A time on the fake clock, not a duration: a hold of 500 ms set at 1000 stands here as 1500.
    std::int64_t releaseAt = -1;  // of a shared hold; -1: at LetGo only
    // Null for a root such as "C:". The delete operations refuse a node without a parent, and
    // Detach relies on there being one.
    Node* parent = nullptr;
    // Each folder owns its children through pointers, so a node keeps its address while the vector
    // grows or shrinks. The raw pointers in State (sharedHolds, listed, current) depend on that.
    std::vector<std::unique_ptr<Node>> children;  // in the order made

    // Returns the first match in the order made. That matters after MakeUnixName, which can put
    // two names side by side that differ in letter case alone.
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
        // The children are moved out before the node dies at the end of this round, so its
        // destructor meets empty pointers and does not recurse.
        for (auto& child : node->children) pending.push_back(std::move(child));
    }
}

// A listing cut short: ListFolder hands over this many entries and then returns the error.
struct Listing {
    std::size_t entries;
    unsigned error;
};

// A denied key exists in the map, but OpenRegistryKey answers for it as for a missing one.
struct Key {
    bool denied = false;
    std::map<std::string, platform::RegistryString> values;  // by NameKey
};

using KeyId = std::pair<platform::RootKey, std::string>;  // root, NameKey of the path

// One lock name as two parties see it: ours is set while a FakeNamedLock lives, theirs while a
// test's HoldLock stands. theirsUntil is a time on the fake clock, read only when the program
// tries to take the lock.
struct HeldLock {
    bool ours = false;
    bool theirs = false;
    std::int64_t theirsUntil = -1;  // -1: they never let go
};

// alive tells whether the window can be found and asked to close, ended whether its program is
// over. A window that closes at once may leave its program running for a while, so the two can
// differ.
struct TopWindow {
    platform::WindowHandle handle;
    std::string className;
    std::string caption;
    WindowBehaviour behaviour;
    bool alive = true;
    bool ended = false;
};

struct State {
    // Every state starts with drive C: in place, so a test can make entries below it directly.
    State() : machine(std::make_unique<Node>()) { Make("C:\\", true); }
    State(State&&) = default;
    State& operator=(State&&) = default;
    // A moved-from State has no tree, hence the test. A full one is taken apart by Dismantle
    // because the default destruction would recurse once per folder level.
    ~State() {
        if (machine) Dismantle(std::move(machine));
    }

    // Works on this object's own tree and not on g: the constructor calls it, also for g itself,
    // before g is ready for use.
    Node* Make(const std::string& path, bool folder);

    std::vector<Event> events;
    std::size_t loggedBytes = 0;  // of events, about
    bool keepLog = true;
    // Set by RanAway and cleared by a new State alone. While it is set, Record and Keep drop what
    // they are given.
    bool ranAway = false;  // a store passed its bound: nothing more is kept

    std::unique_ptr<Node> machine;  // its folders are the roots: "C:", "\\server\share"
    // Raw pointers into the tree. Detach takes a node out of here before freeing it, or Advance
    // would later read freed memory.
    std::vector<Node*> sharedHolds;
    // Works as a stack: ListFolder pushes the folder for as long as its callbacks run, so nested
    // listings show up as several entries.
    std::vector<const Node*> listed;  // folders being listed, outermost first
    int mostListed = 0;
    std::vector<std::string> removedWhileListed;
    const Node* current = nullptr;  // the program's current folder, when it is one of the tree's
    // Kept by path and not by node, so a failure can be set for a path where nothing stands, and
    // it outlives the entry.
    std::map<std::pair<std::string, std::string>, unsigned> failures;  // op, NameKey of the path
    std::map<std::string, Listing> listingFailures;                    // NameKey of the folder

    std::string exePath = "C:\\Program\\Uninstall.exe";
    // The largest piece handed over at once; 0 gives the whole file in one.
    std::size_t readPiece = 0;
    // The default can't be reached by a read position, so no read fails until a test sets this.
    std::size_t readFailAfter = std::string::npos;
    unsigned readFailCode = 0;
    unsigned closeError = 0;

    std::map<KeyId, Key> keys;
    // Counted by the FakeKey objects themselves. A key must be gone before Reset: it refers into
    // keys, and its destructor would count down the new state.
    int openKeys = 0;

    std::string shellAppData;
    std::vector<platform::WindowHandle> shellOwners;
    std::map<std::string, std::string> variables;  // by NameKey

    std::map<std::string, HeldLock> locks;  // by NameKey
    std::function<void()> whileWaiting;

    std::vector<TopWindow> windows;
    // Raised by 0x10 before each use, so the first handle is 0x50010 and no handle is given twice
    // between two resets.
    std::uintptr_t nextWindow = 0x50000;
    std::vector<CloseRequest> closeRequests;
    // The fake clock in milliseconds. It starts above zero and moves through Advance alone, so
    // waits cost no real time and give the same result on each run.
    std::uint32_t now = 1000;
};

State g;

// A program that loops for ever must fail its test at once, not fill the
// machine: what the fake keeps call by call is bounded, far above what any
// test keeps (the longest log of a test, or of a fuzz input, is about ten
// kilobytes; a tree of 16,000 levels is walked with the log off).
constexpr std::size_t kMostLoggedBytes = std::size_t{16} << 20;
// Holds for each store by itself: the 100,000 entries are accepted, and the next call fails the
// test.
constexpr std::size_t kMostKeptPerStore = 100000;

// Fails the test that runs (the program's units catch nothing of the kind).
// Nothing more is kept until Reset, so that unwinding, or a program that
// goes on regardless, costs no more memory.
[[noreturn]] void RanAway(const std::string& what, const std::string& bound, const std::string& last) {
    // Set before the throw, so that a Record made by a destructor during unwinding, such as the
    // "unlock" of a lock, adds nothing and cannot throw again.
    g.ranAway = true;
    const std::size_t shown = 200;
    const std::string message = "fake: " + what + " ran away, past " + bound + " (the last: " +
                                last.substr(0, shown) + (last.size() > shown ? "..." : "") +
                                "): does a loop of the program never end?";
    throw std::length_error(message);
}

// One more entry of a store that grows call by call.
template <class Item>
void Keep(std::vector<Item>& store, Item item, const char* what, const std::string& call) {
    // After a runaway, calls return quietly instead of throwing again, so a program that swallowed
    // the exception can still come to its end.
    if (g.ranAway) return;
    if (store.size() >= kMostKeptPerStore) RanAway(what, std::to_string(kMostKeptPerStore), call);
    store.push_back(std::move(item));
}

// Turns a misspelt op into a failed test. Without it, a query for a wrong name would find no
// events and look like proof that nothing happened.
const std::string& KnownOp(const std::string& op) {
    for (const char* known : kLoggedOps)
        if (op == known) return op;
    throw std::invalid_argument("fake: the log has no op " + op + " (kLoggedOps)");
}

// The size is added up and checked before the event is stored, so the event that passes the bound
// is named in the message but not kept. With the log off, nothing is counted either.
void Record(const std::string& op, const std::string& arg, bool ok = true) {
    if (!g.keepLog || g.ranAway) return;
    g.loggedBytes += sizeof(Event) + KnownOp(op).size() + arg.size();
    if (g.loggedBytes > kMostLoggedBytes)
        RanAway("the event log",
                std::to_string(kMostLoggedBytes >> 20) + " MiB in " + std::to_string(g.events.size()) + " events",
                op + " " + arg);
    g.events.push_back(Event{op, arg, ok});
}

// For spellings the fake refuses to interpret, such as an empty part, "." or "..", or a slash.
// They throw instead of counting as missing, so a badly built path fails the test at its source.
[[noreturn]] void NoPath(const std::string& path) {
    throw std::invalid_argument("fake: the program gives no path like " + path);
}

// The root a path begins with, and where its first part begins; null when
// the path is not absolute or (unless made) its root is not there.
Node* RootOf(Node& machine, const std::string& path, std::size_t& at, bool make) {
    std::size_t end = 2;
    if (path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && path[2] == '\\') {
        at = 3;
    } else if (path.size() > 2 && path[0] == '\\' && path[1] == '\\') {
        const std::size_t server = path.find('\\', 2);
        end = server == std::string::npos ? server : path.find('\\', server + 1);
        // A share root needs both names: "\\server" alone, an empty server and an empty share are
        // refused.
        if (server == std::string::npos || server == 2 || end == server + 1) NoPath(path);
        at = end == std::string::npos ? path.size() : end + 1;
    } else {
        return nullptr;
    }
    const std::string name = path.substr(0, end);
    if (Node* root = machine.Child(name.data(), name.size())) return root;
    if (!make) return nullptr;
    // A root's parent stays null. FullPath stops there, and the delete operations know a root by
    // it.
    machine.children.push_back(std::make_unique<Node>());
    machine.children.back()->name = name;
    machine.children.back()->folder = true;
    return machine.children.back().get();
}

// The part from at up to the next separator; checks it is one the program gives.
std::size_t PartEnd(const std::string& path, std::size_t at) {
    // Returns the index of the separator, or the path's size for the last part. Callers continue
    // at one past it, so two separators in a row come back here as an empty part and throw.
    std::size_t end = path.find('\\', at);
    if (end == std::string::npos) end = path.size();
    const std::size_t size = end - at;
    if (size == 0 || path.compare(at, size, ".") == 0 || path.compare(at, size, "..") == 0 ||
        std::memchr(path.data() + at, '/', size))
        NoPath(path);
    return end;
}

struct Found {
    Node* node = nullptr;
    // Decides between two error numbers in Missing. It is also true when the node itself was
    // found.
    bool parentThere = false;  // nothing at the path, but its folder is there
};

// Declared ahead because Find and Target call each other: a link's target is itself a path that
// may lead through links.
Found Find(const std::string& path, int depth = 0);

// The depth ends a ring of links: each link followed adds one, and beyond 16 the target counts as
// not there. Without it, two links that point at each other would recurse for ever.
Node* Target(const Node* link, int depth) { return depth > 16 ? nullptr : Find(link->target, depth + 1).node; }

// Walks the path part by part. A link in the middle is followed, but one at the end is returned
// itself, so that RemoveLink and IsLink can act on it. A separator after the last part asks for
// what the link leads to. The bare root "C:\" has no part after it and doesn't count as trailing.
Found Find(const std::string& path, int depth) {
    std::size_t at = 0;
    Node* node = RootOf(*g.machine, path, at, false);
    const bool trailing = at < path.size() && path.back() == '\\';
    const std::size_t end = trailing ? path.size() - 1 : path.size();
    while (node && at < end) {
        const std::size_t partEnd = PartEnd(path, at);
        if (node->link) node = Target(node, depth);
        // A file in the middle of a path, or a link that leads nowhere, counts as a missing
        // folder: neither a node nor parentThere.
        if (!node || !node->folder) return Found{};
        Node* child = node->Child(path.data() + at, partEnd - at);
        // With C:\A there but empty, C:\A\B fails on its last part, so parentThere is true. With A
        // missing, C:\A\B fails earlier and it is false.
        if (!child) return Found{nullptr, partEnd == end};
        node = child;
        at = partEnd + 1;
    }
    if (node && trailing && node->link) node = Target(node, depth);
    return Found{node, node != nullptr};
}

// Makes what is missing along the path and returns the last node, which may be an old one of the
// other kind. MakeFolder and MakeFile check for that afterwards.
Node* State::Make(const std::string& path, bool folder) {
    std::size_t at = 0;
    Node* node = RootOf(*machine, path, at, true);
    if (!node) NoPath(path);
    while (at < path.size()) {
        const std::size_t end = PartEnd(path, at);
        // Making entries through a link is refused. A link node therefore gets no children here,
        // and whatever is seen below it comes from its target.
        if (node->link || !node->folder) throw std::invalid_argument("fake: no folder above " + path);
        Node* child = node->Child(path.data() + at, end - at);
        if (!child) {
            node->children.push_back(std::make_unique<Node>());
            child = node->children.back().get();
            child->name = path.substr(at, end - at);
            child->folder = end < path.size() || folder;
            child->parent = node;
        }
        node = child;
        at = end + 1;
    }
    return node;
}

Node* Existing(const std::string& path) {
    Node* node = Find(path).node;
    if (!node) throw std::invalid_argument("fake: no entry " + path);
    return node;
}

// Removes every copy, since a node that was held twice stands in the list twice.
void Drop(std::vector<Node*>& nodes, const Node* node) {
    nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
}

// Takes the node from its folder and frees it with all below it. The node must have a parent, and
// the pointer is dead afterwards.
void Detach(Node* node) {
    Drop(g.sharedHolds, node);
    auto& siblings = node->parent->children;
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [node](const std::unique_ptr<Node>& child) { return child.get() == node; });
    // Ownership is taken out before the erase. Erasing the full pointer would free the subtree by
    // recursion, which Dismantle avoids.
    std::unique_ptr<Node> gone = std::move(*it);
    siblings.erase(it);
    Dismantle(std::move(gone));
}

// A holder lets go: a name deleted meanwhile goes with it.
void Release(Node* node) {
    node->sharedHold = false;
    node->held = false;
    Drop(g.sharedHolds, node);
    if (node->pendingDelete) Detach(node);
}

// Moves the clock in one step and then releases each hold that is due. Locks and windows are not
// looked at here; their own functions compare times with the clock.
void Advance(std::uint32_t ms) {
    g.now += ms;
    for (std::size_t i = 0; i < g.sharedHolds.size();) {
        Node* node = g.sharedHolds[i];
        // Release takes the node out of the list, so the next one has moved to index i. Stepping
        // on as well would skip it.
        if (node->releaseAt >= 0 && node->releaseAt <= std::int64_t{g.now}) Release(node);
        else ++i;
    }
}

// Built from the entry upwards. A root adds its bare name, so C: itself gives "C:" and a file in
// it "C:\b.txt".
std::string FullPath(const Node* node) {
    std::string path;
    for (const Node* n = node; n; n = n->parent) path = n->parent ? "\\" + n->name + path : n->name + path;
    return path;
}

// The error a test made this op give at this path, or 0.
unsigned Injected(const std::string& op, const std::string& path) {
    const auto failure = g.failures.find({op, NameKey(path)});
    return failure == g.failures.end() ? 0 : failure->second;
}

// Why nothing was found at a path, as the system numbers it.
unsigned Missing(const Found& found) {
    return found.parentThere ? platform::kErrorFileNotFound : platform::kErrorPathNotFound;
}

// Records the outcome and hands the error back, so that an operation can log and return in one
// statement. Error 0 is logged as a success.
unsigned Logged(const std::string& op, const std::string& path, unsigned error) {
    Record(op, path, error == 0);
    return error;
}

// What an operation on a path meets first: a failure the test injected, or
// nothing there; else the entry, with no error.
struct Reached {
    Node* node;
    unsigned error;
};

Reached Reach(const std::string& op, const std::string& path) {
    // Comes before the lookup, so an injected error wins even where the entry is missing.
    if (const unsigned error = Injected(op, path)) return {nullptr, error};
    const Found found = Find(path);
    return {found.node, found.node ? 0 : Missing(found)};
}

// What other programs send is answered in every wait.
void Waiting() {
    if (g.whileWaiting) {
        const std::function<void()> send = g.whileWaiting;  // it may set another
        send();
    }
}

// The pointer lasts only until a window is added, because the vector may then move. Look the
// handle up again after running a test's callback.
TopWindow* WindowOf(platform::WindowHandle handle) {
    for (TopWindow& window : g.windows)
        if (window.handle == handle) return &window;
    return nullptr;
}

class FakeKey : public platform::RegistryKey {
public:
    // Holds a reference to the key in State's map. Map entries keep their place, so adding other
    // keys while this one is open does no harm.
    explicit FakeKey(Key& key) : key_(key) { ++g.openKeys; }
    FakeKey(const FakeKey&) = delete;
    FakeKey& operator=(const FakeKey&) = delete;
    ~FakeKey() override { --g.openKeys; }

    bool HasValue(const std::string& name) override {
        const bool there = key_.values.count(NameKey(name)) != 0;
        Record("reg-query", name + " (exists)", there);
        return there;
    }

    platform::RegistryString ReadString(const std::string& name) override {
        const auto value = key_.values.find(NameKey(name));
        const bool there = value != key_.values.end();
        Record("reg-query", name + " (string)", there);
        // A missing value gives a default RegistryString, while one that is not text or cannot be
        // read comes back with the outcome the test set.
        return there ? value->second : platform::RegistryString();
    }

private:
    Key& key_;
};

// Makes the key when it is not there, so setting a value is enough to make its key open
// successfully.
Key& KeyAt(platform::RootKey root, const std::string& path) { return g.keys[KeyId(root, NameKey(path))]; }

void SetValue(platform::RootKey root, const std::string& path, const std::string& name,
              platform::RegistryString::Outcome outcome, const std::string& text) {
    KeyAt(root, path).values[NameKey(name)] = platform::RegistryString{outcome, text};
}

}  // namespace

// ---- Log ------------------------------------------------------------------

namespace detail {

// The qualified name is needed: a plain Record in this namespace would find this same function and
// call itself without end.
void Record(const std::string& op, const std::string& arg, bool ok) { fake::Record(op, arg, ok); }

void ResetSystem() {
    { const State old = std::move(g); }
    g = State();
}

void Advance(std::uint32_t ms) { fake::Advance(ms); }

}  // namespace detail

// Events recorded before switching off stay. While the log is off, op names are not checked
// either.
void KeepLog(bool keep) { g.keepLog = keep; }
// A reference to the living log: it grows as the program runs, and ClearLog and Reset empty it.
// Copy it to compare two moments.
const std::vector<Event>& Events() { return g.events; }

std::vector<std::string> Log() {
    std::vector<std::string> lines;
    for (const Event& event : g.events) lines.push_back(event.op + " " + event.arg);
    return lines;
}

bool Is(const Event& event, const std::string& op) { return event.op == KnownOp(op); }

std::vector<std::string> Log(const std::string& op) {
    std::vector<std::string> args;
    for (const Event& event : g.events)
        if (Is(event, op)) args.push_back(event.arg);
    return args;
}

std::vector<std::string> Succeeded(const std::string& op) {
    std::vector<std::string> args;
    for (const Event& event : g.events)
        if (Is(event, op) && event.ok) args.push_back(event.arg);
    return args;
}

// Gives the whole byte allowance back. After a runaway the log stays shut all the same, until
// Reset.
void ClearLog() {
    g.events.clear();
    g.loggedBytes = 0;
}

// The first event with this op, and with this argument unless arg is empty. Tests compare two such
// indexes to check an order; -1 means it is not there and would sort before everything.
int IndexOf(const std::string& op, const std::string& arg) {
    // Called for its exception alone: an unknown op fails here even when the log is empty.
    KnownOp(op);
    for (std::size_t i = 0; i < g.events.size(); ++i)
        if (g.events[i].op == op && (arg.empty() || g.events[i].arg == arg)) return static_cast<int>(i);
    return -1;
}

void Reset() {
    detail::ResetToolkit();
    detail::ResetSystem();
}

// ---- Entries ----------------------------------------------------------------

void MakeFolder(const std::string& path, unsigned attributes) {
    Node* node = g.Make(path, true);
    if (!node->folder) throw std::invalid_argument("fake: a file stands in " + path);
    node->readOnly = (attributes & kReadOnly) != 0;
}

// Calling it again for the same path replaces the bytes and the read-only mark. Existing holds
// stay.
void MakeFile(const std::string& path, const std::string& bytes, unsigned attributes) {
    Node* node = g.Make(path, false);
    if (node->folder) throw std::invalid_argument("fake: a folder stands in " + path);
    node->bytes = bytes;
    node->readOnly = (attributes & kReadOnly) != 0;
}

// The target is kept as text and looked up at each use, so it may be made later, or be missing to
// give a dangling link.
void MakeFolderLink(const std::string& path, const std::string& target) {
    Node* node = g.Make(path, true);
    node->link = true;
    node->target = target;
}

void MakeFileLink(const std::string& path) { g.Make(path, false)->link = true; }

// The link flag stays off, so that lookup, listing and IsLink treat it as a plain file.
// DeleteFileAt alone tells it apart.
void MakeUnixFileLink(const std::string& path, const std::string& target) {
    Node* node = g.Make(path, false);
    node->unixLink = true;
    node->target = target;
}

// Adds the child directly, past the checks of Make, so the name may hold characters that a path
// could not carry, or repeat a sibling's name in another letter case.
void MakeUnixName(const std::string& folder, const std::string& name, bool asFolder) {
    Node* parent = Existing(folder);
    if (!parent->folder || parent->link) throw std::invalid_argument("fake: no folder " + folder);
    parent->children.push_back(std::make_unique<Node>());
    Node* child = parent->children.back().get();
    child->name = name;
    child->folder = asFolder;
    child->parent = parent;
}

void HoldOpen(const std::string& path) { Existing(path)->held = true; }

// A negative time holds until LetGo. Otherwise the end is fixed now: at clock 1000, 300 gives
// 1300, and the first Advance that reaches it releases the entry.
void HoldOpenSharingDelete(const std::string& path, int releaseAfterMs) {
    Node* node = Existing(path);
    node->sharedHold = true;
    node->releaseAt = releaseAfterMs < 0 ? -1 : std::int64_t{g.now} + releaseAfterMs;
    g.sharedHolds.push_back(node);
}

void LetGo(const std::string& path) { Release(Existing(path)); }

void SetCurrentFolder(const std::string& path) {
    const Node* node = Existing(path);
    if (!node->folder || node->link) throw std::invalid_argument("fake: no folder " + path);
    g.current = node;
}

// Stays in force for each later call with this op and path until it is set anew or Reset. An error
// of 0 takes it back, since Injected returns 0 for no failure.
void Fail(const std::string& op, const std::string& path, unsigned error) { g.failures[{op, NameKey(path)}] = error; }

void FailListingAfter(const std::string& folder, std::size_t entries, unsigned error) {
    g.listingFailures[NameKey(folder)] = Listing{entries, error};
}

// An entry that is deleted but still held counts as existing, since its name is still taken.
bool Exists(const std::string& path) { return Find(path).node != nullptr; }

bool IsFolder(const std::string& path) {
    const Node* node = Find(path).node;
    return node && node->folder;
}

bool IsFile(const std::string& path) {
    const Node* node = Find(path).node;
    return node && !node->folder;
}

// Everything below the folder, without the folder itself, with a separator after each folder.
// Links are listed but not entered, so a ring of links can't make this endless, and the sorting
// makes the result independent of the order made.
std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> out;
    std::vector<const Node*> pending;
    if (const Node* node = Find(folder).node) pending.push_back(node);
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        for (const auto& child : node->children) {
            out.push_back(FullPath(child.get()) + (child->folder ? "\\" : ""));
            if (!child->link) pending.push_back(child.get());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

int MostListedAtOnce() { return g.mostListed; }
const std::vector<std::string>& RemovedWhileListed() { return g.removedWhileListed; }

// ---- The executable and reading files --------------------------------------

void SetExecutablePath(const std::string& path) { g.exePath = path; }
void SetReadPiece(std::size_t bytes) { g.readPiece = bytes; }

// Counts bytes from the start of the file. A file shorter than this is read to its end without the
// error.
void FailReadAfter(std::size_t bytes, unsigned code) {
    g.readFailAfter = bytes;
    g.readFailCode = code;
}

void FailClose(unsigned code) { g.closeError = code; }

// ---- Registry ---------------------------------------------------------------

void AddRegistryKey(platform::RootKey root, const std::string& path) { KeyAt(root, path); }
void DenyRegistryKey(platform::RootKey root, const std::string& path) { KeyAt(root, path).denied = true; }

void SetRegistryString(platform::RootKey root, const std::string& path, const std::string& name,
                       const std::string& text, bool expandable) {
    SetValue(root, path, name, platform::RegistryString::Outcome::Text, text);
    KeyAt(root, path).values[NameKey(name)].expandable = expandable;
}

void SetRegistryNonText(platform::RootKey root, const std::string& path, const std::string& name) {
    SetValue(root, path, name, platform::RegistryString::Outcome::NotText, "");
}

void SetRegistryUnreadable(platform::RootKey root, const std::string& path, const std::string& name) {
    SetValue(root, path, name, platform::RegistryString::Outcome::Unreadable, "");
}

int OpenRegistryKeys() { return g.openKeys; }

// An empty value removes the variable, so ExpandVariables then leaves its name as written, percent
// signs included.
void SetVariable(const std::string& name, const std::string& value) {
    if (value.empty()) g.variables.erase(NameKey(name));
    else g.variables[NameKey(name)] = value;
}

// ---- Other copies and waits ------------------------------------------------------

void HoldLock(const std::string& name, int releaseAfterMs) {
    HeldLock& lock = g.locks[NameKey(name)];
    lock.theirs = true;
    lock.theirsUntil = releaseAfterMs < 0 ? -1 : std::int64_t{g.now} + releaseAfterMs;
}

bool LockHeld(const std::string& name) {
    const auto lock = g.locks.find(NameKey(name));
    return lock != g.locks.end() && lock->second.ours;
}

void WhileWaiting(std::function<void()> send) { g.whileWaiting = std::move(send); }

// ---- Shell and windows ---------------------------------------------------------

void SetShellAppData(const std::string& path) { g.shellAppData = path; }
const std::vector<platform::WindowHandle>& ShellOwners() { return g.shellOwners; }

// Returns a handle that stays valid as an identity even when the window is gone. The zero check
// keeps tests from setting up text that a window cannot have.
platform::WindowHandle AddTopWindow(const std::string& className, const std::string& caption,
                                    WindowBehaviour behaviour) {
    if (className.find('\0') != std::string::npos || caption.find('\0') != std::string::npos)
        throw std::invalid_argument("fake: no window's class or caption holds a zero character");
    auto handle = reinterpret_cast<platform::WindowHandle>(g.nextWindow += 0x10);
    g.windows.push_back(TopWindow{handle, className, caption, std::move(behaviour)});
    return handle;
}

void EndTopWindow(platform::WindowHandle handle) {
    TopWindow* window = WindowOf(handle);
    if (!window) throw std::invalid_argument("fake: no such window");
    window->alive = false;
    window->ended = true;
}

const std::vector<CloseRequest>& CloseRequests() { return g.closeRequests; }
std::uint32_t Now() { return g.now; }

}  // namespace fake

// ---- The platform, over the fake's state ----------------------------------------

namespace platform {

using namespace fake;

std::string ExecutablePath() {
    Record("exe-path", g.exePath, !g.exePath.empty());
    return g.exePath;
}

// Hands the file to take in pieces until the end, until take returns false, or until the injected
// failure. With 10 bytes, a piece of 4 and a failure after 6, take gets 4 bytes, then 2, and then
// the error is returned. What take already has stays delivered, so a caller must check the result
// before relying on it.
unsigned ReadFileInPieces(const std::string& path, const TakeBytes& take) {
    const Reached reached = Reach("read-file", path);
    if (reached.error) return Logged("read-file", path, reached.error);
    Node* node = reached.node;
    // A name pending deletion cannot be opened again.
    if (node->folder || node->pendingDelete) return Logged("read-file", path, kErrorAccessDenied);
    Record("read-file", path);
    // A copy, since take runs code of the program or the test, and the pieces must stay valid even
    // if the file's bytes are replaced meanwhile.
    const std::string bytes = node->bytes;
    ++node->readers;
    unsigned error = 0;
    for (std::size_t at = 0;;) {
        // Tested before the end of the file, so a failure set at exactly the file's size still
        // strikes. It also keeps the subtraction below from going under zero.
        if (at >= g.readFailAfter) {
            error = g.readFailCode;
            break;
        }
        const std::size_t size = std::min({bytes.size() - at, g.readPiece ? g.readPiece : bytes.size(),
                                           g.readFailAfter - at});
        if (size == 0 || !take(bytes.data() + at, size)) break;
        at += size;
    }
    --node->readers;
    // A read error comes before a close error. The close error is also returned after a complete
    // read, or after take has stopped it.
    return error ? error : g.closeError;
}

// Hands over a snapshot of the folder, following a link to its target. Entries pending deletion
// are still in it, as their names are still taken.
unsigned ListFolder(const std::string& folder, const TakeEntry& take) {
    if (const unsigned error = Injected("list", folder)) return Logged("list", folder, error);
    const Found found = Find(folder);
    const Node* node = found.node;
    if (node && node->link) node = Target(node, 0);
    if (!node) return Logged("list", folder, kErrorPathNotFound);
    if (!node->folder) return Logged("list", folder, kErrorDirectory);
    // A folder pending deletion cannot be opened again.
    if (node->pendingDelete) return Logged("list", folder, kErrorAccessDenied);
    Record("list", folder);
    // Filled before the first callback, so take may delete entries of this folder without
    // disturbing the loop.
    std::vector<FolderEntry> entries;
    for (const auto& child : node->children)
        entries.push_back(FolderEntry{child->name, child->folder, child->link, child->readOnly});
    unsigned error = 0;
    const auto failure = g.listingFailures.find(NameKey(folder));
    // A limit equal to the number of entries gives no error: with 3 entries, a limit of 2 hands
    // over two and fails, while a limit of 3 hands over all and succeeds.
    if (failure != g.listingFailures.end() && entries.size() > failure->second.entries) {
        entries.resize(failure->second.entries);
        error = failure->second.error;
    }
    g.listed.push_back(node);
    g.mostListed = std::max(g.mostListed, static_cast<int>(g.listed.size()));
    // Pops in a destructor, so the folder leaves the stack even when take throws, as a runaway
    // store does.
    struct Unlist {
        ~Unlist() { g.listed.pop_back(); }
    } unlist;
    for (const FolderEntry& entry : entries) take(entry);
    return error;
}

// The order of the checks decides which error a test sees. A read-only file that is also held
// gives access denied, not a sharing violation.
unsigned DeleteFileAt(const std::string& path) {
    const Reached reached = Reach("delete", path);
    if (reached.error) return Logged("delete", path, reached.error);
    Node* node = reached.node;
    if (!node->parent || node->folder || node->readOnly) return Logged("delete", path, kErrorAccessDenied);
    // The system would delete what it points to.
    if (node->unixLink) return Logged("delete", path, kErrorLeadsElsewhere);
    // Deleted already; only the holder keeps the name.
    if (node->pendingDelete) return Logged("delete", path, 0);
    if (node->held || node->readers)
        return Logged("delete", path, kErrorSharingViolation);
    Record("delete", path);
    // The caller gets a success while the name stays, so removing the folder above still fails as
    // not empty until the holder lets go.
    if (node->sharedHold) node->pendingDelete = true;
    else Detach(node);
    return 0;
}

unsigned RemoveEmptyFolder(const std::string& path) {
    const Reached reached = Reach("rmdir", path);
    if (reached.error) return Logged("rmdir", path, reached.error);
    Node* node = reached.node;
    if (!node->folder) return Logged("rmdir", path, kErrorDirectory);
    if (!node->parent || node->readOnly) return Logged("rmdir", path, kErrorAccessDenied);
    // The program itself holds its current folder open, without delete sharing.
    if (node == g.current) return Logged("rmdir", path, kErrorSharingViolation);
    // A junction goes by itself, whatever its target holds.
    if (!node->link && !node->children.empty()) return Logged("rmdir", path, kErrorDirNotEmpty);
    // A folder can't go while a listing of it is open, and here its node must also outlive
    // ListFolder's callbacks. The attempt is noted for RemovedWhileListed before it is refused.
    if (std::count(g.listed.begin(), g.listed.end(), node)) {
        Keep(g.removedWhileListed, path, "the folders removed while listed", "rmdir " + path);
        return Logged("rmdir", path, kErrorSharingViolation);
    }
    Record("rmdir", path);
    // Held with delete sharing, it goes when the holder lets go.
    if (node->sharedHold) node->pendingDelete = true;
    else Detach(node);
    return 0;
}

// Takes away the link's own node and leaves the target alone. The path must not end in a
// separator, since Find would then return the target.
unsigned RemoveLink(const std::string& path) {
    const Reached reached = Reach("rmlink", path);
    if (reached.error) return Logged("rmlink", path, reached.error);
    Node* node = reached.node;
    if (!node->link) return Logged("rmlink", path, kErrorNotAReparsePoint);
    Record("rmlink", path);
    Detach(node);
    return 0;
}

bool FolderExists(const std::string& path) {
    const Node* node = Find(path).node;
    // A link counts even when its target is gone, because Find returns the link itself.
    const bool exists = node && (node->folder || node->link);
    Record("folder-exists", path, exists);
    return exists;
}

bool IsReadOnly(const std::string& path) {
    const Node* node = Find(path).node;
    const bool readOnly = node && node->readOnly;
    Record("is-read-only", path, readOnly);
    return readOnly;
}

bool IsLink(const std::string& path) {
    const Node* node = Find(path).node;
    const bool link = node && node->link;
    Record("is-link", path, link);
    return link;
}

// A number that is not in the table gives an empty text, which callers have to allow for.
std::string ErrorText(unsigned error) {
    // Wine's texts, for the numbers the tests meet.
    static const std::map<unsigned, std::string> kTexts = {
        {2, "File not found."},    {3, "Path not found."},    {5, "Access denied."},
        {32, "Sharing violation."}, {59, "An unexpected network error occurred."},
        {145, "Directory is not empty."}};
    const auto text = kTexts.find(error);
    return text == kTexts.end() ? std::string() : text->second;
}

// Null for a missing key and for a denied one alike. The caller owns the returned object, and
// OpenRegistryKeys counts it until it is destroyed.
std::unique_ptr<RegistryKey> OpenRegistryKey(RootKey root, const std::string& path) {
    const auto key = g.keys.find(KeyId(root, NameKey(path)));
    const bool ok = key != g.keys.end() && !key->second.denied;
    Record("reg-open", (root == RootKey::CurrentUser ? "HKCU\\" : "HKLM\\") + path, ok);
    if (!ok) return nullptr;
    return std::unique_ptr<RegistryKey>(new FakeKey(key->second));
}

// With A set to "C:\T", "%A%\x%" gives "C:\T\x%": the first pair is replaced, and the last sign
// has no partner and stays. "%%" stays too. Values are put in as they are and not expanded again.
std::string ExpandVariables(const std::string& text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('%', at);
        const std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
        if (close == std::string::npos) break;
        out.append(text, at, open - at);
        // Each pair of signs holds a name, kept as written when unknown.
        const auto value = g.variables.find(NameKey(text.substr(open + 1, close - open - 1)));
        out += close > open + 1 && value != g.variables.end() ? value->second : text.substr(open, close - open + 1);
        at = close + 1;
    }
    // Adds what follows the last pair, or the whole text when there was none.
    out.append(text, std::min(at, text.size()), std::string::npos);
    Record("expand", text + " -> " + out);
    return out;
}

// The owner is kept before the answer is given, so ShellOwners shows each call, including those
// that return an empty path for failure.
std::string AppDataFolderFromShell(WindowHandle owner) {
    Keep(g.shellOwners, owner, "the shell's owner windows", "shell-appdata");
    Record("shell-appdata", g.shellAppData, !g.shellAppData.empty());
    return g.shellAppData;
}

// Class and caption must match whole, without regard to letter case. Windows that have closed or
// ended are passed over; the rest come in the order they were added.
std::vector<WindowHandle> FindTopWindows(const std::string& className, const CodePageText& caption) {
    Record("find-window", className + "|" + caption.bytes);
    std::vector<WindowHandle> found;
    for (const TopWindow& window : g.windows)
        if (window.alive && SameName(window.className, className) && SameName(window.caption, caption.bytes))
            found.push_back(window.handle);
    return found;
}

// Asks the windows one after another and then waits for the programs behind them, all within one
// time limit. From 1000 with 5000 ms, a window that answers after 200 and ends 300 later is due at
// 1500. If the next one does not answer, the clock goes to 6000; the first end is then still
// logged, but the result is StillRunning.
CloseOutcome CloseWindowsAndWait(const std::vector<WindowHandle>& handles, unsigned timeoutMs) {
    const std::uint32_t deadline = g.now + timeoutMs;
    // Unsigned subtraction, so the time left comes out right even when the clock's 32 bits wrap
    // round before the deadline.
    const auto left = [deadline] { return static_cast<std::uint32_t>(deadline - g.now); };
    // The programs that answered and whose end is waited for, and when each ends.
    struct Answered {
        WindowHandle handle;
        std::string caption;
        std::int64_t endsAt;  // -1: never
        WindowBehaviour behaviour;
    };
    std::vector<Answered> answered;
    bool stillRunning = false;
    for (WindowHandle handle : handles) {
        TopWindow* window = WindowOf(handle);
        const std::string caption = window ? window->caption : std::string();
        Keep(g.closeRequests, CloseRequest{handle, caption, left()}, "the close requests", "close-request " + caption);
        // A window gone already has nothing left to answer, nor a program to wait for.
        if (!window || !window->alive) {
            Record("close-request", caption, false);
            continue;
        }
        // A copy: what runs on its events may add windows.
        const WindowBehaviour behaviour = window->behaviour;
        // An answer that takes exactly the time left still counts. One that comes later uses up
        // all of it, so the windows after it are asked with 0 ms left.
        if (!behaviour.answers || behaviour.answerMs > left()) {
            Advance(left());
            Record("close-request", caption, false);
            stillRunning = true;
            continue;
        }
        const bool endedBefore = window->ended;
        // Done before the clock moves and before any callback, so a search made from onClose no
        // longer finds this window. The window pointer must not be used after onClose, which may
        // add windows.
        if (behaviour.closes) window->alive = false;
        Advance(behaviour.answerMs);
        Record("close-request", caption);
        if (!endedBefore)
            answered.push_back(
                Answered{handle, caption, behaviour.endsAfterMs < 0 ? -1 : std::int64_t{g.now} + behaviour.endsAfterMs,
                         behaviour});
        if (behaviour.onClose) behaviour.onClose();
        // Runs after each answered request, so a test can have messages arrive between two
        // windows.
        Waiting();
    }
    // Each program's end, in the order they come; those asked first first at a tie.
    for (std::size_t i = 1; i < answered.size(); ++i)
        for (std::size_t j = i; j > 0 && (answered[j].endsAt < 0 ? INT64_MAX : answered[j].endsAt) <
                                         (answered[j - 1].endsAt < 0 ? INT64_MAX : answered[j - 1].endsAt);
             --j)
            std::swap(answered[j], answered[j - 1]);
    for (const Answered& program : answered) {
        // An end exactly at the deadline still counts as in time.
        if (program.endsAt < 0 || program.endsAt > std::int64_t{deadline}) {
            stillRunning = true;
            continue;
        }
        // The end may already lie in the past, because waiting for another window moved the clock
        // beyond it. The clock is then left where it is.
        if (program.endsAt > std::int64_t{g.now}) Advance(static_cast<std::uint32_t>(program.endsAt - g.now));
        // Its window goes with its program.
        if (TopWindow* window = WindowOf(program.handle)) {
            window->ended = true;
            window->alive = false;
        }
        Record("process-end", program.caption);
        if (program.behaviour.onEnd) program.behaviour.onEnd();
    }
    // A program that lingers is waited for until the time is up.
    if (stillRunning) Advance(left());
    return stillRunning ? CloseOutcome::StillRunning : CloseOutcome::Ended;
}

// Lets RemoveEmptyFolder take the folder that was current. The log holds an empty argument when no
// folder of the tree was current.
void LeaveTheCurrentFolder() {
    Record("leave-current-folder", g.current ? FullPath(g.current) : std::string());
    g.current = nullptr;
}

std::uint32_t TickCount() { return g.now; }

// Messages are taken in before the time passes, so what they set up, such as a hold with a time
// limit, can run out within this same pause.
void Pause(unsigned ms) {
    Record("pause", std::to_string(ms));
    Waiting();
    Advance(ms);
}

namespace {

class FakeNamedLock : public NamedLock {
public:
    explicit FakeNamedLock(std::string name) : name_(std::move(name)) {}
    // Giving up the object is what frees the lock, so the "unlock" event marks the moment the
    // program lets it go.
    ~FakeNamedLock() override {
        g.locks[NameKey(name_)].ours = false;
        Record("unlock", name_);
    }

private:
    std::string name_;
};

}  // namespace

std::unique_ptr<NamedLock> TakeNamedLock(const std::string& name, unsigned timeoutMs) {
    // This reference stays good through Waiting, even if the callback adds other locks, because
    // map entries do not move.
    HeldLock& lock = g.locks[NameKey(name)];
    if (lock.theirs) {
        Waiting();
        // Worked out after Waiting, so it sees a changed clock or hold. At 1000 with a hold until
        // 1300, a timeout of 500 succeeds and leaves the clock at 1300, while one of 200 fails at
        // 1200 and the hold stays.
        const bool lets = lock.theirsUntil >= 0 && lock.theirsUntil - std::int64_t{g.now} <= std::int64_t{timeoutMs};
        // The lower bound of 0 covers a hold whose time ran out before this call: the lock is then
        // taken without moving the clock.
        Advance(lets ? static_cast<std::uint32_t>(std::max<std::int64_t>(0, lock.theirsUntil - g.now)) : timeoutMs);
        if (!lets) {
            Record("lock", name, false);
            return nullptr;
        }
        lock.theirs = false;
    }
    lock.ours = true;
    Record("lock", name);
    return std::unique_ptr<NamedLock>(new FakeNamedLock(name));
}

}  // namespace platform
