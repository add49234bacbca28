#include "SafePath.h"

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool ValidName(const char* part, std::size_t size) {
    if (size == 0 || part[size - 1] == ' ' || part[size - 1] == '.') return false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = part[i];
        if (static_cast<unsigned char>(c) < 0x20) return false;
        switch (c) {
        case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*': return false;
        default: break;
        }
    }
    return true;
}

}  // namespace

bool SafeBaseFolder(const std::string& path, std::string& base) {
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    auto drive = [&path](std::size_t at, bool slashToo) {
        return path.size() > at + 2 && IsLetter(path[at]) && path[at + 1] == ':' &&
               (path[at + 2] == '\\' || (slashToo && path[at + 2] == '/'));
    };
    // Already long: nothing in it may be reinterpreted.
    const bool literal = path.compare(0, 4, "\\\\?\\") == 0;
    bool unc = false;
    std::string out;
    std::size_t at = 0;  // the separator before the first part
    if (literal && path.compare(4, 4, "UNC\\") == 0) {
        unc = true, out = "\\", at = 7;
    } else if (literal && drive(4, false)) {
        out = path.substr(4, 2), at = 6;
    } else if (!literal && drive(0, true)) {
        out = path.substr(0, 2), at = 2;
    } else if (!literal && path.size() > 2 && separator(path[0]) && separator(path[1]) && !separator(path[2])) {
        // "\\.\" and "\\?\" name devices, not folders.
        if (path.size() > 3 && (path[2] == '.' || path[2] == '?') && separator(path[3])) return false;
        unc = true, out = "\\", at = 1;
    } else {
        return false;
    }
    // A share's server and name are its root: ".." may not climb over them.
    const std::size_t rootParts = unc ? 2 : 0;
    std::size_t parts = 0;
    while (at < path.size()) {
        const std::size_t start = at + 1;
        std::size_t end = start;
        while (end < path.size() && !(path[end] == '\\' || (!literal && path[end] == '/'))) ++end;
        const char* part = path.data() + start;
        const std::size_t size = end - start;
        at = end;
        const bool dot = size == 1 && part[0] == '.';
        const bool dots = size == 2 && part[0] == '.' && part[1] == '.';
        if (size == 0) {
            if (literal && end < path.size()) return false;  // a doubled separator
        } else if (dot || dots) {
            if (literal || (dots && parts <= rootParts)) return false;
            if (dots) out.resize(out.rfind('\\')), --parts;
        } else {
            if (!ValidName(part, size)) return false;
            out.append(1, '\\').append(part, size);
            ++parts;
        }
    }
    if (parts < rootParts) return false;
    if (!unc && parts == 0) out += '\\';
    base = out;
    return true;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '\\') return folder + name;
    return folder + "\\" + name;
}
