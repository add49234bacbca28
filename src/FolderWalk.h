// The removal of the data folder's tree. Its rules, and why each is there:
// - depth first, the given folder last: a folder can only go once empty;
// - every file is deleted, hidden and system ones too, one attempt each;
//   read-only files and folders stay, since nothing clears an attribute, and
//   a file that stays keeps its folder and every folder above it (kept on
//   purpose);
// - a subfolder whose name holds a full stop is neither entered nor removed:
//   the uninstaller has always left such folders;
// - a listed name that holds "\\" or "/" (no Windows name can; a Unix name
//   under Wine can) is kept, never joined into a path: the system would read
//   it as a path, through whatever its first part names ("lnk\\x" beside a
//   link "lnk" is a name in the link's target);
// - links are never followed: an entry that is a link loses only the link,
//   and so does a given folder that is itself a link; a link the system
//   would delete through (a Unix link to a file under Wine, which looks like
//   a plain file) is kept, and what it points to is never touched;
// - a folder whose every entry was deleted but that is still not empty holds
//   names another program keeps alive a moment longer (it had the file open
//   with delete sharing: a search indexer, a virus scanner, a viewer). Its
//   removal is retried after short growing pauses, at most kPendingWaitMs
//   over the whole walk. Where a deletion failed nothing will change, so
//   there is no wait, and a removal that goes at once costs nothing. The
//   given folder itself, removed while another program holds it open with
//   delete sharing (a folder watcher), gets what is left of that wait to go;
//   so a walk that tells nothing has left nothing.
//
// Threat model: links and names that exist when the walk meets them (a data
// folder moved to another drive with a junction, a link the user made inside
// it, Unix links and names under Wine that no Windows rule allows) must
// never lead the walk outside the given folder, so each is recognised from
// the entry itself: the listing's own data, or for the given folder a handle
// opened on the link, never a path with a trailing separator (which answers
// for the target); a link is removed only once a handle opened on it shows it
// is one, and a file is deleted only where it is (platform::DeleteFileAt). A
// program swapping a folder for a link while the walk runs is not guarded
// against: it would need write access to the user's own profile, which
// already holds the data.
//
// Paths are joined with single separators from the given folder and the
// names the system listed, which the platform hands on literally; so any
// name and any depth the system allows works. Only one folder is listed at a
// time: a folder's files go while it is listed, its subfolders are walked
// after that, so depth costs the names of pending subfolders, never handles
// or stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::uint32_t kPendingWaitMs = 2000;

enum class StayReason : unsigned char {
    ReadOnly,      // the walk never clears the attribute
    InUse,         // another program has it open, or let go too late
    AccessDenied,
    FullStop,      // a folder never entered nor removed, by the rule above
    LinkKept,      // a link whose removal could touch what it points to
    UnusableName,  // a name no Windows path can hold, never joined into one
    NotAFolder,    // a file stands where a folder was (it became one meanwhile)
    SystemError,   // the error number tells
};

// An entry that stayed as the cause, not a folder above it that stayed
// because of it.
struct StayedEntry {
    std::string path;  // relative to the given folder; empty for that folder
    bool folder = false;
    bool link = false;
    StayReason reason = StayReason::SystemError;
    unsigned error = 0;  // the system's, where it gave one
};

// What a removal left: the first causes met and how many there were.
struct RemovalReport {
    static constexpr std::size_t kEntriesKept = 3;
    StayedEntry entries[kEntriesKept];
    std::size_t listed = 0;  // of entries
    std::size_t causes = 0;
    unsigned reasons = 0;  // bit 1 << reason for each reason among all causes
    bool noFolder = false;  // nothing was there to remove

    bool Had(StayReason reason) const { return (reasons >> static_cast<unsigned>(reason)) & 1u; }
};

RemovalReport RemoveTree(const std::string& folder);
