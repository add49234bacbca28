#include "FolderWalk.h"

#include "SafePath.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

constexpr unsigned kFirstPauseMs = 10;
constexpr unsigned kLongestPauseMs = 250;

struct Subfolder {
    std::string name;
    bool readOnly;
};

struct Level {
    std::size_t pathLength;
    bool readOnly = false;  // the folder's own mark, which keeps it from removal
    std::vector<Subfolder> subfolders = {};
    std::size_t next = 0;
    unsigned listError = 0;    // the folder could not be listed to its end
    bool causeWithin = false;  // something in it stayed, and was told
};

// Removed, or gone already.
bool Gone(unsigned error) {
    return error == 0 || error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound;
}

StayReason ReasonOf(unsigned error, bool readOnly) {
    if (error == platform::kErrorAccessDenied) return readOnly ? StayReason::ReadOnly : StayReason::AccessDenied;
    if (error == platform::kErrorSharingViolation || error == platform::kErrorLockViolation) return StayReason::InUse;
    if (error == platform::kErrorNotAReparsePoint) return StayReason::LinkKept;
    return StayReason::SystemError;
}

class Walk {
public:
    Walk(const std::string& root, RemovalReport& report) : root_(root), report_(report) {}

    void Stayed(const std::string& path, bool folder, bool link, StayReason reason, unsigned error) {
        ++report_.causes;
        report_.reasons |= 1u << static_cast<unsigned>(reason);
        if (report_.listed == RemovalReport::kEntriesKept) return;
        StayedEntry& entry = report_.entries[report_.listed++];
        if (path.size() > root_.size()) {
            const auto skip = static_cast<std::ptrdiff_t>(root_.size() + (root_.back() == '\\' ? 0 : 1));
            entry.path.assign(path.begin() + skip, path.end());
        }
        entry.folder = folder;
        entry.link = link;
        entry.reason = reason;
        entry.error = error;
    }

    // Deletes the folder's files and the links in it, and lists the
    // subfolders still to be walked; or, with tell, once the wait for names
    // still there has run out, tells each as in use (another program kept it
    // alive, or put it there meanwhile).
    void Sweep(const std::string& folder, Level& level, bool tell = false) {
        const unsigned error = platform::ListFolder(folder, [&](const platform::FolderEntry& entry) {
            const std::string entryPath = JoinPath(folder, entry.name);
            StayReason reason = StayReason::InUse;  // all that tell finds
            unsigned why = 0;
            if (!tell) {
                if (entry.folder && entry.name.find('.') != std::string::npos) {
                    // Never entered nor removed.
                    reason = StayReason::FullStop;
                } else if (entry.folder && !entry.link) {
                    level.subfolders.push_back(Subfolder{entry.name, entry.readOnly});
                    return;
                } else {
                    why = entry.folder ? platform::RemoveLink(entryPath) : platform::DeleteFileAt(entryPath);
                    if (Gone(why)) return;
                    reason = ReasonOf(why, entry.readOnly);
                }
            }
            Stayed(entryPath, entry.folder, entry.link, reason, why);
            level.causeWithin = true;
        });
        if (!Gone(error)) level.listError = error;
    }

    // Removes the folder once its walk is over; tells the parent when it stays.
    void Finish(const std::string& path, const Level& level, Level* parent) {
        unsigned error = platform::RemoveEmptyFolder(path);
        const bool pending = error == platform::kErrorDirNotEmpty && !level.causeWithin && !level.listError;
        if (pending) error = AwaitPending(path);
        if (Gone(error)) return;
        if (parent) parent->causeWithin = true;
        if (level.causeWithin) return;
        if (pending) {
            Level still{path.size()};
            Sweep(path, still, true);
            if (still.causeWithin) return;
        }
        const unsigned why = error == platform::kErrorDirNotEmpty && level.listError ? level.listError : error;
        Stayed(path, true, false, ReasonOf(why, level.readOnly), why);
    }

    // A folder whose removal the system accepted lives on while another
    // program (a folder watcher, an open Explorer window) holds it with
    // delete sharing: it is given what is left of the wait to go, and is
    // told as in use if it does not.
    void AwaitGone(const std::string& path, bool link) {
        for (unsigned pause = kFirstPauseMs; platform::FolderExists(path); pause = std::min(pause * 2, kLongestPauseMs)) {
            if (waitedMs_ >= kPendingWaitMs) {
                Stayed(path, true, link, StayReason::InUse, 0);
                return;
            }
            PauseUpTo(pause);
        }
    }

private:
    // Retries the removal after growing pauses while the wait has time left.
    unsigned AwaitPending(const std::string& path) {
        unsigned error = platform::kErrorDirNotEmpty;
        for (unsigned pause = kFirstPauseMs; error == platform::kErrorDirNotEmpty && waitedMs_ < kPendingWaitMs;
             pause = std::min(pause * 2, kLongestPauseMs)) {
            PauseUpTo(pause);
            error = platform::RemoveEmptyFolder(path);
        }
        return error;
    }

    // One pause of the wait, cut to what is left of it.
    void PauseUpTo(unsigned pause) {
        const std::uint32_t ms = std::min<std::uint32_t>(pause, kPendingWaitMs - waitedMs_);
        const std::uint32_t start = platform::TickCount();
        platform::Pause(ms);
        waitedMs_ += std::max(ms, platform::TickCount() - start);
    }

    const std::string& root_;
    RemovalReport& report_;
    std::uint32_t waitedMs_ = 0;
};

// Depth first, one folder listed at a time: a folder's subfolders are walked
// once its own listing is over.
void RemoveFolder(Walk& walk, std::string path) {
    std::vector<Level> pending;
    pending.push_back(Level{path.size()});
    walk.Sweep(path, pending.back());
    while (!pending.empty()) {
        Level& level = pending.back();
        path.resize(level.pathLength);
        if (level.next < level.subfolders.size()) {
            const Subfolder& subfolder = level.subfolders[level.next++];
            path = JoinPath(path, subfolder.name);
            pending.push_back(Level{path.size(), subfolder.readOnly});
            walk.Sweep(path, pending.back());
        } else {
            walk.Finish(path, level, pending.size() > 1 ? &pending[pending.size() - 2] : nullptr);
            pending.pop_back();
        }
    }
}

}  // namespace

RemovalReport RemoveTree(const std::string& folder) {
    RemovalReport report;
    // No path names no folder: nothing to remove, whatever the current one is.
    if (folder.empty()) return report;
    std::string path = folder;
    // A trailing separator would make every question about a link answer for
    // its target; a drive's root keeps its own.
    while (path.size() > 1 && path.back() == '\\' && path[path.size() - 2] != ':') path.pop_back();
    const std::string root = path;
    Walk walk(root, report);
    const bool link = platform::IsLink(path);
    if (link) {
        const unsigned error = platform::RemoveLink(path);
        if (!Gone(error)) walk.Stayed(path, true, true, ReasonOf(error, false), error);
    } else {
        RemoveFolder(walk, path);
    }
    if (!report.causes) walk.AwaitGone(root, link);
    return report;
}
