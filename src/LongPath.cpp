/*
 * Takes an absolute path apart and builds it anew in the literal form. ToLongPath recognises the
 * kind of prefix and cuts it off, Parts splits the rest, Normalise resolves and checks the parts,
 * and those that pass are joined behind a fresh root. The caller's longPath is written only after
 * the last check, so a refused path leaves it as it was.
 */
#include "LongPath.h"

#include <vector>

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Splits at separators; runs of them give no empty parts.
std::vector<std::string> Parts(const std::string& text, bool slashSeparates) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == '\\' || (slashSeparates && c == '/')) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

bool ValidName(const std::string& part) {
    if (part.empty() || part.back() == ' ' || part.back() == '.') return false;
    for (char c : part) {
        // Unsigned, since plain char may be signed: the bytes of a non-ASCII name would then be
        // negative and count as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20) return false;
        switch (c) {
        case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*': return false;
        default: break;
        }
    }
    return true;
}

// Resolves "." and ".." (usual form only) and checks every part.
bool Normalise(const std::vector<std::string>& parts, bool literal, std::vector<std::string>& out) {
    for (const std::string& part : parts) {
        if (part == "." || part == "..") {
            if (literal) return false;
            if (part == "..") {
                // For C:\a\..\..\b the first ".." takes "a" away and the second finds nothing
                // left, so the path is refused, not held at the root.
                if (out.empty()) return false;
                out.pop_back();
            }
            continue;
        }
        if (!ValidName(part)) return false;
        out.push_back(part);
    }
    return true;
}

}  // namespace

bool ToLongPath(const std::string& path, std::string& longPath) {
    std::string rest;
    bool literal = false;
    bool unc = false;
    std::string drive;
    // Tested before the share form, because this prefix also begins with two separators and would
    // be refused there as a device.
    if (StartsWith(path, "\\\\?\\")) {
        // Already long: nothing in it may be reinterpreted.
        literal = true;
        rest = path.substr(4);
        if (StartsWith(rest, "UNC\\")) {
            unc = true;
            rest = rest.substr(4);
        } else if (rest.size() >= 3 && IsLetter(rest[0]) && rest[1] == ':' && rest[2] == '\\') {
            drive = rest.substr(0, 2);
            rest = rest.substr(3);
        } else {
            return false;
        }
        if (rest.find("\\\\") != std::string::npos || rest.find('/') != std::string::npos) return false;
    } else if (path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && IsSeparator(path[2])) {
        drive = path.substr(0, 2);
        rest = path.substr(3);
    } else if (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2])) {
        // "\\.\" and "\\?\" name devices, not folders.
        if (path.size() >= 4 && (path[2] == '.' || path[2] == '?') && IsSeparator(path[3])) return false;
        unc = true;
        rest = path.substr(2);
    } else {
        return false;
    }

    std::vector<std::string> parts = Parts(rest, !literal);
    std::string root;
    if (unc) {
        // Server and share are the root: ".." may not climb over them.
        if (parts.size() < 2 || !ValidName(parts[0]) || !ValidName(parts[1])) return false;
        root = "\\\\?\\UNC\\" + parts[0] + "\\" + parts[1];
        // For \\server\share\a\..\b this leaves "a", ".." and "b", which end as
        // \\?\UNC\server\share\b.
        parts.erase(parts.begin(), parts.begin() + 2);
    } else {
        root = "\\\\?\\" + std::string(1, drive[0]) + ":";
    }
    std::vector<std::string> normal;
    if (!Normalise(parts, literal, normal)) return false;

    longPath = root;
    for (const std::string& part : normal) longPath += "\\" + part;
    if (!unc && normal.empty()) longPath += "\\";
    return true;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // The long form of a drive's root already ends with a backslash. Empty folder text gives "\"
    // and the name.
    if (!folder.empty() && folder.back() == '\\') return folder + name;
    return folder + "\\" + name;
}
