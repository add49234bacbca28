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
// unless it is the entry itself.
#pragma once

#include <cstddef>
#include <string>

class SettingsScanner {
public:
    SettingsScanner(const std::string& key, std::string& result) : prefix_(key + "="), result_(result) {}

    // False once the end-of-file mark has been met.
    bool Feed(const char* data, std::size_t size);

private:
    void Take(char c);
    void EndLine();

    const std::string prefix_;
    std::string& result_;
    std::size_t matched_ = 0;
    bool mismatch_ = false;
    bool inValue_ = false;
    bool atLineStart_ = true;
};
