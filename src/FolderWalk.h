// The removal of the data folder's tree. Its rules, and why each is there:
// - depth first, the given folder last: a folder can only go once empty;
// - every file is deleted, hidden and system ones too, one attempt each;
//   read-only files stay, since nothing clears an attribute, and a file that
//   stays keeps its folder and every folder above it (kept on purpose);
// - a subfolder whose name holds a full stop is neither entered nor removed:
//   the uninstaller has always left such folders, and the rule keeps "." and
//   ".." out of the walk;
// - links are never followed: an entry that is a link loses only the link,
//   and so does a given folder that is itself a link.
//
// Threat model: links that exist when the walk meets them (a data folder
// moved to another drive with a junction, a link the user made inside it)
// must never lead the walk outside the given folder, so each is recognised
// from the entry itself: the search's own data, or for the given folder a
// handle opened on the link, never a path with a trailing separator (which
// answers for the target); and a link is removed only once a handle opened
// on it shows it is one. A program swapping a folder for a link while the
// walk runs is not guarded against: it would need write access to the user's
// own profile, which already holds the data.
//
// Paths are long form ("\\?\C:\..."), joined with single separators, since
// the system takes that form literally; so any depth the system allows
// works. Only one search is open at a time: a folder's files go while its
// search runs, its subfolders are walked after the search is closed, so depth
// costs the names of pending subfolders, never handles or stack.
#pragma once

#include <string>

void RemoveTree(const std::string& folder);
