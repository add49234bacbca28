// The settings reader against a plain reading of the same bytes: whole file
// in memory, split at LF, every CR dropped, a line starting with Ctrl-Z ends
// the file, the last "key=" line wins. Any key, any chunking of the reads.
#include "FakePlatform.h"
#include "FuzzInput.h"
#include "Unit1.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool ReferenceReading(const std::string& content, const std::string& key, std::string& value) {
    bool found = false;
    std::size_t start = 0;
    while (start < content.size()) {
        if (content[start] == '\x1A') break;
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line;
        for (std::size_t i = start; i < end; ++i)
            if (content[i] != '\r') line += content[i];
        if (line.compare(0, key.size() + 1, key + "=") == 0) {
            value = line.substr(key.size() + 1);
            found = true;
        }
        start = end + 1;
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::string key = input.Bytes(input.Byte() % 8);
    const std::size_t chunk = input.Byte() % 17;
    const std::string content = input.Rest();

    fake::Reset();
    fake::SetExecutablePath("C:\\CD\\Uninstall.exe");
    fake::MakeFile("C:\\CD\\data\\catalog.ini", content);
    fake::SetReadPiece(chunk);

    const std::string untouched = "\x01untouched";
    std::string result = untouched;
    MainForm form;
    form.ReadCatalogSetting(key, result);

    std::string expected = untouched;
    ReferenceReading(content, key, expected);
    FUZZ_CHECK(result == expected);
    FUZZ_CHECK(fake::Succeeded("read-file").size() == 1);
    return 0;
}
