// The result box's texts as the user reads them, for every test program
// that checks a box, each one text with its parts filled in: the folder as
// shown (with its trailing separator), what stayed (lines ending in CR LF)
// and the advice. None decides which text a case gets: each case names its
// own.
#pragma once

#include <string>

namespace boxtext {

inline const std::string kIncompleteOpening =
    "Trovamix could not be completely uninstalled.\r\n\r\nSome of its data is still in the folder\r\n";

// Some of the data stayed.
inline std::string Incomplete(const std::string& folder, const std::string& stayed, const std::string& advice) {
    return kIncompleteOpening + folder + "\r\n\r\nWhat stayed:\r\n" + stayed + "\r\n" + advice;
}

// The catalog still ran once its wait was over, and:
inline const std::string kStillRunningOpening =
    "Trovamix is still running, so it could not be completely uninstalled.\r\n\r\n";
// its data folder went,
inline std::string StillRunningFolderRemoved(const std::string& folder) {
    return kStillRunningOpening + "Its data folder\r\n" + folder +
           "\r\nhas been removed, but what Trovamix saves when it closes may bring data back.\r\n\r\n"
           "Close Trovamix, then click Uninstall again.";
}
// some of it stayed,
inline std::string StillRunningSomeStayed(const std::string& folder, const std::string& stayed) {
    return kStillRunningOpening + "Some of its data is still in the folder\r\n" + folder + "\r\n\r\nWhat stayed:\r\n" +
           stayed +
           "\r\nWhat Trovamix saves when it closes may bring more data back.\r\n"
           "Close Trovamix, then click Uninstall again.";
}
// or there was none to remove.
inline std::string StillRunningNoFolder(const std::string& folder) {
    return kStillRunningOpening + "There was nothing to remove: its data folder\r\n" + folder +
           "\r\nwas not there. What Trovamix saves when it closes may bring data back.\r\n\r\n"
           "Close Trovamix, then click Uninstall again.";
}

}  // namespace boxtext
