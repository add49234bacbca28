#include "FolderWalk.h"

#include "common/PathShape.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

using platform::FolderEntry;

constexpr unsigned kFirstPauseMs = 10;
constexpr unsigned kLongestPauseMs = 250;

// ---- The rules, one each -------------------------------------------------------

// A subfolder whose name holds a full stop is neither entered nor removed.
bool KeptByItsName(const FolderEntry& entry) { return entry.folder && entry.name.find('.') != std::string::npos; }

// The system reads both as separators: joined into a path, such a name
// would name something else.
bool HoldsASeparator(const FolderEntry& entry) { return entry.name.find_first_of("\\/") != std::string::npos; }

// A real subfolder is walked; a link to one loses only the link.
bool Entered(const FolderEntry& entry) { return entry.folder && !entry.link; }

// Removed, or gone already.
bool Gone(unsigned error) {
    return error == 0 || error == platform::kErrorFileNotFound || error == platform::kErrorPathNotFound;
}

StayReason ReasonOf(unsigned error, bool readOnly) {
    if (error == platform::kErrorAccessDenied) return readOnly ? StayReason::ReadOnly : StayReason::AccessDenied;
    if (error == platform::kErrorSharingViolation || error == platform::kErrorLockViolation) return StayReason::InUse;
    if (error == platform::kErrorNotAReparsePoint || error == platform::kErrorLeadsElsewhere)
        return StayReason::LinkKept;
    if (error == platform::kErrorDirectory) return StayReason::NotAFolder;
    return StayReason::SystemError;
}

// A folder being walked: its place in the path, and what its walk found.
struct Level {
    std::size_t pathLength;
    bool readOnly = false;  // the folder's own mark, which keeps it from removal
    std::vector<FolderEntry> subfolders = {};
    std::size_t next = 0;
    unsigned listError = 0;    // the folder could not be listed to its end
    bool causeWithin = false;  // something in it stayed, and was noted
};

// Everything in the folder went, yet it is not empty: names another program
// keeps alive a moment longer. Where something stayed, waiting changes
// nothing.
bool Pending(unsigned error, const Level& level) {
    return error == platform::kErrorDirNotEmpty && !level.causeWithin && !level.listError;
}

class Walk {
public:
    Walk(const std::string& root, RemovalReport& report) : root_(root), report_(report) {}

    // The folder's tree, depth first, one folder listed at a time: a
    // folder's subfolders are walked once its own listing is over.
    void RemoveFolder(std::string path) {
        std::vector<Level> pending;
        pending.push_back(Level{path.size(), platform::IsReadOnly(path)});
        report_.noFolder = DeleteFilesAndNoteSubfolders(path, pending.back()) == platform::kErrorPathNotFound;
        while (!pending.empty()) {
            Level& level = pending.back();
            path.resize(level.pathLength);
            if (level.next < level.subfolders.size()) {
                const FolderEntry& subfolder = level.subfolders[level.next++];
                path = pathshape::Join(path, subfolder.name);
                pending.push_back(Level{path.size(), subfolder.readOnly});
                DeleteFilesAndNoteSubfolders(path, pending.back());
            } else {
                Finish(path, level, pending.size() > 1 ? &pending[pending.size() - 2] : nullptr);
                pending.pop_back();
            }
        }
    }

    void RemoveGivenLink(const std::string& path) {
        const unsigned error = platform::RemoveLink(path);
        if (!Gone(error)) NoteWhatStayed(path, true, true, ReasonOf(error, false), error);
    }

    // A folder whose removal the system accepted lives on while another
    // program (a folder watcher, an open Explorer window) holds it with
    // delete sharing: it gets what is left of the wait to go, and is noted as
    // in use if it does not.
    void MakeSureItWent(const std::string& path, bool link) {
        for (unsigned pause = kFirstPauseMs; platform::FolderExists(path); pause = NextPause(pause)) {
            if (waitedMs_ >= kPendingWaitMs) {
                NoteWhatStayed(path, true, link, StayReason::InUse, 0);
                return;
            }
            PauseUpTo(pause);
        }
    }

private:
    // Deletes the folder's files and the links in it, notes the subfolders
    // to walk, and keeps the ones the rules keep. Gives why the listing
    // stopped.
    unsigned DeleteFilesAndNoteSubfolders(const std::string& folder, Level& level) {
        const unsigned error = platform::ListFolder(folder, [&](const FolderEntry& entry) {
            // Joined only to name it relative to the given folder, never for the system.
            const std::string path = pathshape::Join(folder, entry.name);
            if (HoldsASeparator(entry)) {
                NoteWhatStayed(path, entry.folder, entry.link, StayReason::UnusableName, 0);
                level.causeWithin = true;
            } else if (KeptByItsName(entry)) {
                NoteWhatStayed(path, entry.folder, entry.link, StayReason::FullStop, 0);
                level.causeWithin = true;
            } else if (Entered(entry)) {
                level.subfolders.push_back(entry);
            } else {
                const unsigned why = entry.folder ? platform::RemoveLink(path) : platform::DeleteFileAt(path);
                if (Gone(why)) return;
                const StayReason reason = ReasonOf(why, entry.readOnly);
                // A file that leads elsewhere is a link, whatever the listing showed.
                NoteWhatStayed(path, entry.folder, entry.link || reason == StayReason::LinkKept, reason, why);
                level.causeWithin = true;
            }
        });
        if (!Gone(error)) level.listError = error;
        return error;
    }

    // Removes the folder once its walk is over. What keeps it is noted once,
    // as the cause, never the folders above it.
    void Finish(const std::string& path, const Level& level, Level* parent) {
        unsigned error = platform::RemoveEmptyFolder(path);
        if (Pending(error, level)) error = AwaitPending(path);
        if (Gone(error)) return;
        if (parent) parent->causeWithin = true;
        if (!level.causeWithin) NoteWhyItStayed(path, level, error);
    }

    void NoteWhyItStayed(const std::string& path, const Level& level, unsigned error) {
        const bool notEmpty = error == platform::kErrorDirNotEmpty;
        // Names that outlasted the wait, or came meanwhile, are the cause.
        if (notEmpty && !level.listError && NoteWhatIsStillIn(path)) return;
        const unsigned why = notEmpty && level.listError ? level.listError : error;
        const StayReason reason = ReasonOf(why, level.readOnly);
        // A file is named as the file it is, and stays: it is not ours to delete.
        NoteWhatStayed(path, reason != StayReason::NotAFolder, false, reason, why);
    }

    // Each name still in the folder: another program keeps it alive, or put
    // it there meanwhile.
    bool NoteWhatIsStillIn(const std::string& folder) {
        bool told = false;
        platform::ListFolder(folder, [&](const FolderEntry& entry) {
            NoteWhatStayed(pathshape::Join(folder, entry.name), entry.folder, entry.link, StayReason::InUse, 0);
            told = true;
        });
        return told;
    }

    // Retries the removal after growing pauses while the wait has time left.
    unsigned AwaitPending(const std::string& path) {
        unsigned error = platform::kErrorDirNotEmpty;
        for (unsigned pause = kFirstPauseMs; error == platform::kErrorDirNotEmpty && waitedMs_ < kPendingWaitMs;
             pause = NextPause(pause)) {
            PauseUpTo(pause);
            error = platform::RemoveEmptyFolder(path);
        }
        return error;
    }

    static unsigned NextPause(unsigned pause) { return std::min(pause * 2, kLongestPauseMs); }

    // One pause of the wait, cut to what is left of it.
    void PauseUpTo(unsigned pause) {
        const std::uint32_t ms = std::min<std::uint32_t>(pause, kPendingWaitMs - waitedMs_);
        const std::uint32_t start = platform::TickCount();
        platform::Pause(ms);
        waitedMs_ += std::max(ms, platform::TickCount() - start);
    }

    // An entry that stayed, as the cause: named relative to the given folder.
    void NoteWhatStayed(const std::string& path, bool folder, bool link, StayReason reason, unsigned error) {
        ++report_.causes;
        report_.reasons |= 1u << static_cast<unsigned>(reason);
        if (report_.listed == RemovalReport::kEntriesKept) return;
        StayedEntry& entry = report_.entries[report_.listed++];
        if (path.size() > root_.size()) entry.path = path.substr(pathshape::Join(root_, "").size());
        entry.folder = folder;
        entry.link = link;
        entry.reason = reason;
        entry.error = error;
    }

    const std::string& root_;
    RemovalReport& report_;
    std::uint32_t waitedMs_ = 0;
};

}  // namespace

RemovalReport RemoveTree(const std::string& folder) {
    RemovalReport report;
    // No path names no folder: nothing to remove, whatever the current one is.
    if (folder.empty()) return report;
    // A trailing separator would make every question about a link answer for
    // its target.
    const std::string root = pathshape::WithoutTrailingSeparators(folder);
    Walk walk(root, report);
    const bool link = platform::IsLink(root);
    if (link) walk.RemoveGivenLink(root);
    else walk.RemoveFolder(root);
    if (!report.causes) walk.MakeSureItWent(root, link);
    return report;
}
