/*
 * Turns a base folder into a plain absolute path, or refuses it. The path's shape is read first
 * and gives the drive or share prefix and where the parts begin. One pass then judges each part
 * and appends it behind a backslash, while a count of the parts kept stops ".." at the root. The
 * caller's base is written only on success.
 */
#include "SafePath.h"

#include "common/PathShape.h"

namespace {

using pathshape::Root;

bool ValidName(const char* part, std::size_t size) {
    if (size == 0 || part[size - 1] == ' ' || part[size - 1] == '.') return false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = part[i];
        // Where char is signed, bytes from 0x80 up would be negative without the cast and be
        // refused as control characters.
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
    const pathshape::Shape shape = pathshape::Read(path, true);
    const bool drive = shape.root == Root::Drive || shape.root == Root::LongDrive;
    const bool share = shape.root == Root::Share || shape.root == Root::LongShare;
    if (!drive && !share) return false;  // not absolute, or a device
    // Already long: nothing in it may be reinterpreted.
    const bool literal = shape.root == Root::LongDrive || shape.root == Root::LongShare;
    // "C:", or the "\" a share's server follows.
    std::string out = drive ? path.substr(literal ? 4 : 0, 2) : std::string(1, '\\');
    // A share's server and name are its root: ".." may not climb over them.
    const std::size_t rootParts = share ? 2 : 0;
    std::size_t parts = 0;
    for (std::size_t start = shape.partsAt; start <= path.size();) {
        std::size_t end = start;
        while (end < path.size() && !pathshape::IsSeparator(path[end], !literal)) ++end;
        const char* part = path.data() + start;
        const std::size_t size = end - start;
        start = end + 1;
        const bool dot = size == 1 && part[0] == '.';
        const bool dots = size == 2 && part[0] == '.' && part[1] == '.';
        if (size == 0) {
            // The empty part after a single trailing separator has end at the path's size, so it
            // passes.
            if (literal && end < path.size()) return false;  // a doubled separator
        } else if (dot || dots) {
            if (literal || (dots && parts <= rootParts)) return false;
            // "C:\a\b\.." is cut at its last backslash to "C:\a"; the test above ensures that
            // there is a part to cut.
            if (dots) out.resize(out.rfind('\\')), --parts;
        } else {
            if (!ValidName(part, size)) return false;
            out.append(1, '\\').append(part, size);
            ++parts;
        }
    }
    if (parts < rootParts) return false;
    // A bare "C:" would mean the drive's current folder, so "C:\a\.." ends as "C:\".
    if (!rootParts && parts == 0) out += '\\';
    base = out;
    return true;
}
