#include "FolderWalk.h"

#include "LongPath.h"
#include "platform/Platform.h"

#include <vector>

namespace {

struct Level {
    std::size_t pathLength;
    std::vector<std::string> subfolders;
    std::size_t next = 0;
};

// Deletes the folder's files and the links in it, and lists the subfolders
// still to be walked.
Level Sweep(const std::string& folder) {
    Level level{folder.size(), {}};
    platform::DirectorySearch search;
    platform::SearchEntry entry;
    for (bool found = search.First(JoinPath(folder, "*"), platform::faAnyFile, entry); found;
         found = search.Next(entry)) {
        const std::string entryPath = JoinPath(folder, entry.name);
        if (!(entry.attributes & platform::faDirectory)) {
            platform::DeleteFileAt(entryPath);
        } else if (entry.name.find('.') != std::string::npos) {
            // Never entered nor removed.
        } else if (entry.attributes & platform::faReparsePoint) {
            platform::RemoveLink(entryPath);
        } else {
            level.subfolders.push_back(entry.name);
        }
    }
    return level;
}

}  // namespace

void RemoveTree(const std::string& folder) {
    std::string path = folder;
    // A trailing separator would make every question about a link answer for
    // its target; a drive's root keeps its own.
    while (path.size() > 1 && path.back() == '\\' && path[path.size() - 2] != ':') path.pop_back();
    if (platform::IsLink(path)) {
        platform::RemoveLink(path);
        return;
    }
    std::vector<Level> pending;
    pending.push_back(Sweep(path));
    while (!pending.empty()) {
        Level& level = pending.back();
        path.resize(level.pathLength);
        if (level.next < level.subfolders.size()) {
            path = JoinPath(path, level.subfolders[level.next++]);
            pending.push_back(Sweep(path));
        } else {
            platform::RemoveEmptyFolder(path);
            pending.pop_back();
        }
    }
}
