// The result box's texts as the user reads them, for every test program
// that checks a box: the opening, the folder as shown (with its trailing
// separator), what stayed (lines ending in CR LF; none for a folder that
// went) and the advice.
#pragma once

#include <string>

namespace boxtext {

inline const std::string kIncompleteOpening =
    "Trovamix could not be completely uninstalled.\r\n\r\nSome of its data is still in the folder\r\n";

// Some of the data stayed.
inline std::string Incomplete(const std::string& folder, const std::string& stayed, const std::string& advice) {
    return kIncompleteOpening + folder + "\r\n\r\n" + (stayed.empty() ? "" : "What stayed:\r\n" + stayed + "\r\n") +
           advice;
}

// The catalog still ran once its wait was over.
inline std::string StillRunning(const std::string& folder, const std::string& stayed) {
    const std::string opening = "Trovamix is still running, so it could not be completely uninstalled.\r\n\r\n";
    const std::string advice = "Close Trovamix, then click Uninstall again.";
    if (stayed.empty())
        return opening + "Its data folder\r\n" + folder +
               "\r\nhas been removed, but what Trovamix saves when it closes may bring data back.\r\n\r\n" + advice;
    return opening + "Some of its data is still in the folder\r\n" + folder + "\r\n\r\nWhat stayed:\r\n" + stayed +
           "\r\nWhat Trovamix saves when it closes may bring more data back.\r\n" + advice;
}

}  // namespace boxtext
