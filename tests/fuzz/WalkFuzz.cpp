// The folder walk over arbitrary trees: names with and without full stops,
// hidden, system and read-only files, files held open, links to folders and
// files outside, listings that fail midway. Whatever the tree, nothing
// outside the given folder is listed, deleted or removed, no link is
// entered, no folder is removed while it is being listed, and (when no
// listing fails) exactly what the rules keep is kept.
#include "FakePlatform.h"
#include "FuzzInput.h"
#include "Unit1.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const std::string kRoot = "C:\\Data\\Trovamix";
const std::string kOutside = "C:\\Outside";

struct Node {
    std::string path;
    bool folder = false;
    bool link = false;
    bool keepsItself = false;  // read-only or held open
    std::vector<Node*> children;
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The entry a logged path names: no trailing separator, lower case.
std::string Normal(std::string path) {
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    return Lower(path);
}

bool Within(const std::string& path, const std::string& folder) {
    return path == folder || path.compare(0, folder.size() + 1, folder + "\\") == 0;
}

std::string Name(FuzzInput& input) {
    static const char* const kAlphabet[] = {"a", "b", ".", "Z", "1", "_", "\xD0\x96", "\xE6\x97\xA5"};
    std::string name;
    const int length = input.Byte() % 6 + 1;
    for (int i = 0; i < length; ++i) name += kAlphabet[input.Byte() % (sizeof kAlphabet / sizeof kAlphabet[0])];
    return name;
}

bool Dotted(const std::string& path) { return path.substr(path.rfind('\\') + 1).find('.') != std::string::npos; }

// What the walk must leave: files it may not delete, folders it may not
// enter, and every folder above either.
bool Survives(const Node& node) {
    if (!node.folder) return node.keepsItself;
    if (Dotted(node.path)) return true;
    if (node.link) return false;
    return std::any_of(node.children.begin(), node.children.end(), [](const Node* c) { return Survives(*c); });
}

void CheckSurvivors(const Node& node) {
    FUZZ_CHECK(fake::Exists(node.path) == Survives(node) || node.path == kRoot);
    if (node.folder && !node.link && !Dotted(node.path))
        for (const Node* child : node.children) CheckSurvivors(*child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    fake::Reset();
    fake::MakeFile(kOutside + "\\keep.txt", "x");
    fake::MakeFile(kOutside + "\\sub\\keep2.txt", "y");
    const std::vector<std::string> outsideBefore = fake::Tree(kOutside);

    std::vector<std::unique_ptr<Node>> nodes;
    nodes.push_back(std::make_unique<Node>());
    Node* root = nodes.back().get();
    root->path = kRoot;
    root->folder = true;
    // Now and then the given folder is itself a link to the outside.
    const bool rootIsLink = input.Byte() % 8 == 0;
    if (rootIsLink) {
        fake::MakeFolderLink(kRoot, kOutside);
        fake::ClearLog();
        MainForm form;
        form.RemoveFolderTree(kRoot + (input.Byte() & 1 ? "\\" : ""));
        FUZZ_CHECK(fake::Tree(kOutside) == outsideBefore);
        FUZZ_CHECK(fake::Log("list").empty() && fake::Log("delete").empty());
        return 0;
    }
    fake::MakeFolder(kRoot);
    std::vector<Node*> folders{root};
    std::vector<Node*> files;
    std::vector<std::string> links;
    bool listingFails = false;
    const bool trailingSeparator = input.Byte() & 1;

    for (int step = 0; step < 64 && !input.Done(); ++step) {
        const int op = input.Byte() % 6;
        if (op == 4) {
            if (!files.empty()) {
                Node* file = files[input.Byte() % files.size()];
                fake::HoldOpen(file->path);
                file->keepsItself = true;
            }
            continue;
        }
        if (op == 5) {
            fake::FailListingAfter(folders[input.Byte() % folders.size()]->path, input.Byte() % 4, 59);
            listingFails = true;
            continue;
        }
        Node* parent = folders[input.Byte() % folders.size()];
        const std::string name = Name(input);
        // The long form takes these literally; no system makes such entries.
        if (name == "." || name == "..") continue;
        const std::string path = parent->path + "\\" + name;
        if (fake::Exists(path)) continue;
        nodes.push_back(std::make_unique<Node>());
        Node* node = nodes.back().get();
        node->path = path;
        parent->children.push_back(node);
        if (op == 0) {
            node->folder = true;
            fake::MakeFolder(path);
            folders.push_back(node);
        } else if (op == 1) {
            const unsigned attributes = input.Byte() & (fake::kReadOnly | fake::kHidden | fake::kSystem);
            fake::MakeFile(path, "data", attributes);
            node->keepsItself = (attributes & fake::kReadOnly) != 0;
            files.push_back(node);
        } else if (op == 2) {
            node->folder = node->link = true;
            fake::MakeFolderLink(path, input.Byte() & 1 ? kOutside : kOutside + "\\sub");
            links.push_back(Normal(path));
        } else {
            node->link = true;
            fake::MakeFileLink(path);
            links.push_back(Normal(path));
        }
    }

    fake::ClearLog();
    MainForm form;
    form.RemoveFolderTree(kRoot + (trailingSeparator ? "\\" : ""));

    const std::string root_ = Normal(kRoot);
    for (const fake::Event& event : fake::Events()) {
        const bool lists = event.op == "list";
        if (!lists && event.op != "delete" && event.op != "rmdir" && event.op != "rmlink") continue;
        const std::string path = Normal(event.arg);
        FUZZ_CHECK(Within(path, root_));
        for (const std::string& link : links) {
            // A link may itself be deleted or removed, never looked into.
            FUZZ_CHECK(!Within(path, link) || (!lists && path == link));
        }
    }
    FUZZ_CHECK(fake::Tree(kOutside) == outsideBefore);
    FUZZ_CHECK(fake::MostListedAtOnce() <= 1);
    FUZZ_CHECK(fake::RemovedWhileListed().empty());
    if (!listingFails) CheckSurvivors(*root);
    return 0;
}
