// The reader of the catalog's settings file, data\catalog.ini. Its rules are
// the whole of what the uninstaller knows of that format, and each is there
// because the catalog's own files have always been read that way:
// - bytes in, bytes out: no encoding is recognised, so a byte-order mark is
//   just the start of the first line and the title keeps the catalog's code
//   page (the catalog sets its window caption from those bytes);
// - a line ends at LF or CR LF; every CR is dropped, so a lone one ends
//   nothing;
// - Ctrl-Z (0x1A) where a line would begin ends the file;
// - an entry is a line that starts with the key and "=", compared byte for
//   byte (case, blanks and sections all count as written); its value is the
//   rest of the line, untrimmed;
// - the last entry of the key wins, an empty one too; with no entry the
//   result is left as the caller passed it.
// Only the key's length of each line is held, so a huge line costs nothing
// unless it is the entry itself; and that one is held once. Its bytes are
// kept in pieces while it is read, since its length is known only at its
// end (a string grown as it is read would be copied at each growth, old and
// new side by side), and then moved into the result, each piece let go as
// soon as it has been copied.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class SettingsScanner {
public:
    // Once the file has been read, the result is the last entry's value with
    // room behind it for `room` more bytes, so that a caller who appends that
    // many to a long value copies none of it.
    SettingsScanner(const std::string& key, std::string& result, std::size_t room = 0)
        : prefix_(key + "="), result_(result), room_(room) {}

    // False once the end-of-file mark has been met.
    bool Feed(const char* data, std::size_t size);
    // The file has been read (to its end or its mark): the value of its last
    // entry, if it had one, becomes the result.
    void Finish();

    // What a piece of a value holds at most: enough for the system to give
    // each its own pages, which go back to it when the piece is let go.
    static constexpr std::size_t kPieceSize = std::size_t{1024} * 1024;

private:
    void Take(char c);
    void Keep(const char* data, std::size_t size);
    void EndLine();

    const std::string prefix_;
    std::string& result_;
    const std::size_t room_;
    // The value of the entry being read, or of the last one read: every
    // piece but the last is full.
    std::vector<std::unique_ptr<char[]>> pieces_;
    std::size_t lastSize_ = 0;
    bool found_ = false;
    std::size_t matched_ = 0;
    bool mismatch_ = false;
    bool inValue_ = false;
    bool atLineStart_ = true;
};
