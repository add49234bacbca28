// The contract's fixture on the real system, for runs under Wine: a scratch
// folder per run (a subfolder per row) in the user's temporary folder, a
// registry key per row under HKCU\Software, links made as Unix symbolic
// links (CreateSymbolicLinkW makes nothing in this Wine). Also the test
// program's entry, which makes and removes the scratch folder.
#include "Fixture.h"

#include "Files.h"
#include "Host.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace contract {

namespace {

using winetest::Fail;
using winetest::Utf8;
using winetest::Wide;

// The run's scratch folder, which holds a folder per row.
std::string g_scratch;
int g_rows = 0;

const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const char kUserShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

class WineFixture : public Fixture {
public:
    WineFixture() : row_(++g_rows) {
        if (g_scratch.empty()) Fail("no scratch folder");
        folder_ = g_scratch + "\\" + std::to_string(row_);
        if (!CreateDirectoryW(Wide(folder_).c_str(), nullptr)) Fail("cannot make " + folder_, GetLastError());
        registryKey_ = "Software\\TrovamixContract-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(row_);
    }

    std::string Folder() const override { return folder_; }

    void MakeFolder(const std::string& path, std::uint32_t attributes) override {
        winetest::MakeFolder(path, attributes);
    }

    void MakeFile(const std::string& path, const std::string& bytes, std::uint32_t attributes) override {
        // No attributes at all is the system's "normal".
        winetest::MakeFile(path, bytes, attributes ? attributes : FILE_ATTRIBUTE_NORMAL);
    }

    void MakeFolderLink(const std::string& path, const std::string& target) override {
        winetest::MakeFolderLink(path, target);
    }

    void HoldOpen(const std::string& path) override {
        held_.push_back(std::make_unique<winetest::HeldFile>(path, FILE_SHARE_READ));
    }

    // Delete sharing lets the file be deleted while held; its name stays
    // until the holder lets go.
    void HoldOpenSharingDelete(const std::string& path) override {
        sharing_.emplace_back(path, std::make_unique<winetest::HeldFile>(
                                        path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
    }

    void LetGo(const std::string& path) override {
        for (auto& holder : sharing_)
            if (holder.first == path) holder.second->Release();
    }

    std::string RegistryKey() const override { return registryKey_; }

    void SetRegistryValue(const std::string& name, std::uint32_t type, const std::string& bytes) override {
        registry_.Set(registryKey_, name, type, bytes);
    }

    // The prefix's profile has it already.
    void ShowAppDataFolder() override {}

    // Points the user's application-data folder at a drive that is not
    // there, which the shell cannot give; put back when the row ends (Wine
    // writes what the shell answered to "Shell Folders").
    void HideAppDataFolder() override {
        const DWORD drives = GetLogicalDrives();
        char letter = 'Y';
        while (letter > 'D' && (drives & (1u << (letter - 'A')))) --letter;
        if (letter == 'D') Fail("no free drive letter");
        registry_.Save(kShellFolders, "AppData");
        registry_.SetText(kUserShellFolders, "AppData", std::string(1, letter) + ":\\Trovamix contract");
    }

private:
    int row_;
    std::string folder_;
    std::string registryKey_;
    std::vector<std::unique_ptr<winetest::HeldFile>> held_;
    std::vector<std::pair<std::string, std::unique_ptr<winetest::HeldFile>>> sharing_;
    winetest::RegistryOverride registry_;
};

}  // namespace

std::unique_ptr<Fixture> NewFixture() { return std::make_unique<WineFixture>(); }
bool OnWine() { return true; }

}  // namespace contract

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    winetest::SetProblemReporter([](const std::string& text) { ADD_FAILURE() << text; });
    std::string unixScratch;
    try {
        contract::g_scratch = winetest::TempFolder() + "trovamix-contract-" + std::to_string(GetCurrentProcessId());
        winetest::MakeFolder(contract::g_scratch);
        unixScratch = winetest::UnixPathOf(contract::g_scratch);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "contract: %s\n", error.what());
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    // Deleted from the Unix side: Windows calls cannot remove the links in it.
    try {
        winetest::RunUnix("rm -rf " + winetest::ShellQuoted(unixScratch), 20000);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "contract: the scratch folder %s is still there: %s\n", contract::g_scratch.c_str(),
                     error.what());
        return 1;
    }
    return result;
}
