#include "common/PathShape.h"

#include <algorithm>

namespace pathshape {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:\" (or "C:/" with slashes) at this place.
bool DriveAt(const std::string& path, std::size_t at, bool slashes) {
    // The length test comes first and keeps the three reads that follow within the path.
    return path.size() > at + 2 && IsLetter(path[at]) && path[at + 1] == ':' && IsSeparator(path[at + 2], slashes);
}

}  // namespace

bool IsSeparator(char c, bool slashes) { return c == '\\' || (slashes && c == '/'); }

Shape Read(const std::string& path, bool slashes) {
    const auto separator = [&](std::size_t at) { return at < path.size() && IsSeparator(path[at], slashes); };
    if (path.compare(0, 4, "\\\\?\\") == 0) {
        if (path.compare(4, 4, "UNC\\") == 0) return {Root::LongShare, 8};
        if (DriveAt(path, 4, false)) return {Root::LongDrive, 7};
        return {Root::Device, 4};
    }
    if (DriveAt(path, 0, slashes)) return {Root::Drive, 3};
    if (separator(0) && separator(1)) {
        // Must precede the share test, or "\\.\x" would be taken for a share on a server named
        // ".".
        if (path.size() > 3 && (path[2] == '.' || path[2] == '?') && separator(3)) return {Root::Device, 4};
        return separator(2) || path.size() == 2 ? Shape{Root::None, 0} : Shape{Root::Share, 2};
    }
    if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') return {Root::None, 2};
    return {Root::None, separator(0) ? 1u : 0u};
}

std::size_t LastPartAt(const std::string& path) {
    const std::size_t separator = path.find_last_of('\\');
    if (separator != std::string::npos) return separator + 1;
    return path.size() >= 2 && IsLetter(path[0]) && path[1] == ':' ? 2 : 0;
}

std::size_t FileNameAt(const std::string& path) {
    const std::size_t last = path.find_last_of("\\:");
    return last == std::string::npos ? 0 : last + 1;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '\\') return folder + name;
    return folder + "\\" + name;
}

std::string WithoutTrailingSeparators(std::string path) {
    if (path.empty() || path.back() != '\\') return path;
    const std::size_t keep = std::max<std::size_t>(Read(path).partsAt, 1);
    while (path.size() > keep && path.back() == '\\') path.pop_back();
    return path;
}

}  // namespace pathshape
