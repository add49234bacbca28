#include "ResultText.h"

#include "common/PathShape.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cstddef>

const char kNoDataFolderText[] = "The Trovamix data folder could not be found, so nothing was removed.";

namespace {

const char kSuccessText[] = "Trovamix has been successfully uninstall!";
const char kTryAgain[] = "Close Trovamix and click Uninstall again, or delete the rest of that folder by hand.";
// The catalog did not end within the wait: it may write its data back as it
// closes, so what went may return.
const char kStillRunningOpening[] = "Trovamix is still running, so it could not be completely uninstalled.\r\n\r\n";
const char kMayComeBack[] = "has been removed, but what Trovamix saves when it closes may bring data back.";
const char kMoreMayComeBack[] = "What Trovamix saves when it closes may bring more data back.";
const char kCloseThenAgain[] = "Close Trovamix, then click Uninstall again.";
const char kNothingThere[] = "There was nothing to remove: its data folder\r\n";
const char kWasNotThere[] = "was not there. What Trovamix saves when it closes may bring data back.";
// Longer names lose their middle, so that the box stays readable.
const std::size_t kLongestName = 60;

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// A control character, or a line or paragraph separator, in a name (a Unix
// name may hold any of them) would break the box's lines: each is shown as a
// visible mark instead, the C0 ones as their Unicode control pictures
// (U+2400 on: CR as U+240D, LF as U+240A), the others as U+FFFD. Gives the
// bytes of the character at `at` as shown, and its size.
std::string Visible(const std::string& name, std::size_t at, std::size_t& size) {
    const auto byte = [&name](std::size_t i) { return static_cast<unsigned char>(i < name.size() ? name[i] : 0); };
    const unsigned char lead = byte(at);
    size = 1;
    if (lead < 0x20) return {'\xE2', '\x90', static_cast<char>(0x80 + lead)};
    if (lead == 0x7F) return "\xE2\x90\xA1";
    if (lead < 0xC0) return name.substr(at, 1);  // ASCII, or a stray continuation byte
    while (at + size < name.size() && !StartsCharacter(name[at + size])) ++size;
    // U+0080 to U+009F; U+2028 and U+2029.
    const bool c1 = lead == 0xC2 && byte(at + 1) <= 0x9F;
    const bool separator = lead == 0xE2 && byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9);
    return c1 || separator ? "\xEF\xBF\xBD" : name.substr(at, size);
}

std::string Shown(const std::string& name) {
    std::string out;
    for (std::size_t at = 0, size = 0; at < name.size(); at += size) out += Visible(name, at, size);
    return out;
}

// A long name keeps whole characters at each end, an ellipsis between them.
void AppendName(std::string& text, const std::string& raw) {
    const std::string name = Shown(raw);
    if (static_cast<std::size_t>(std::count_if(name.begin(), name.end(), StartsCharacter)) <= kLongestName) {
        text += name;
        return;
    }
    const std::size_t keepFront = (kLongestName - 1) / 2, keepBack = kLongestName - 1 - keepFront;
    std::size_t front = 0, back = name.size(), seen = 0;
    while (seen <= keepFront) seen += StartsCharacter(name[front++]);  // one byte into the first one cut
    for (seen = 0; seen < keepBack;) seen += StartsCharacter(name[--back]);
    text.append(name, 0, front - 1).append("\xE2\x80\xA6").append(name, back, std::string::npos);
}

// Each reason in words; one without them does not compile (-Wswitch).
// Null: the system's own words for the error.
const char* WordsFor(StayReason reason) {
    switch (reason) {
    case StayReason::ReadOnly: return "read-only";
    case StayReason::InUse: return "in use by another program";
    case StayReason::AccessDenied: return "access denied";
    case StayReason::FullStop: return "left in place, as its name holds a full stop";
    case StayReason::LinkKept: return "left in place, as removing it could touch what it points to";
    case StayReason::UnusableName: return "left in place, as Windows cannot use its name";
    case StayReason::NotAFolder: return "a file, not a folder";
    case StayReason::SystemError: return nullptr;
    }
    return nullptr;
}

void AppendReason(std::string& text, const StayedEntry& entry) {
    if (const char* words = WordsFor(entry.reason)) {
        text += words;
        return;
    }
    const std::string words = platform::ErrorText(entry.error);
    if (words.empty()) {
        text += "error " + std::to_string(entry.error);
    } else {
        text.append(words, 0, words.size() - (words.back() == '.'));
    }
}

void AppendEntry(std::string& text, const std::string& folder, const StayedEntry& entry) {
    // The folder itself is named as the user knows it.
    if (entry.path.empty()) text.append(folder, pathshape::LastPartAt(folder), std::string::npos);
    else AppendName(text, entry.path);
    if (entry.link) text += " (a link)";
    else if (entry.folder) text += '\\';
    text += ": ";
    AppendReason(text, entry);
    text += "\r\n";
}

// Another try helps only with what another program held.
const char* AdviceFor(const RemovalReport& stayed) {
    if (!stayed.listed || stayed.Had(StayReason::InUse)) return kTryAgain;
    return stayed.Had(StayReason::AccessDenied)
               ? "You can delete the rest of that folder by hand (perhaps with an administrator's help)."
               : "You can delete the rest of that folder by hand.";
}

}  // namespace

std::string ResultText(const std::string& folder, const RemovalReport& stayed, CatalogAfterRemoval catalog) {
    const bool running = catalog == CatalogAfterRemoval::StillRunning;
    if (!stayed.causes && !running) return kSuccessText;
    std::string text = running ? kStillRunningOpening : "Trovamix could not be completely uninstalled.\r\n\r\n";
    // The folder as the user knows it, with the separator a folder's name ends in.
    const std::string folderLine = folder + "\\\r\n";
    if (!stayed.causes && stayed.noFolder)
        return text + kNothingThere + folderLine + kWasNotThere + "\r\n\r\n" + kCloseThenAgain;
    if (!stayed.causes) return text + "Its data folder\r\n" + folderLine + kMayComeBack + "\r\n\r\n" + kCloseThenAgain;
    text += "Some of its data is still in the folder\r\n" + folderLine + "\r\n";
    if (stayed.listed) {
        text += "What stayed:\r\n";
        for (std::size_t i = 0; i < stayed.listed; ++i) AppendEntry(text, folder, stayed.entries[i]);
        if (stayed.causes > stayed.listed) text += "and " + std::to_string(stayed.causes - stayed.listed) + " more\r\n";
        text += "\r\n";
    }
    if (running) return text + kMoreMayComeBack + "\r\n" + kCloseThenAgain;
    return text + AdviceFor(stayed);
}
