// What a row of the platform contract may lay out before it asks the
// platform. One implementation sets up the in-memory fake; the other a
// scratch folder and a registry key of its own on the real system (Wine).
// Paths are WTF-8, as platform:: takes them; set-up that the system refuses
// throws, so the row fails instead of asking about something not there.
#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <memory>
#include <string>

namespace contract {

class Fixture {
public:
    virtual ~Fixture() = default;

    // An empty folder of this row's own: drive-absolute, usual form, short,
    // no trailing separator.
    virtual std::string Folder() const = 0;

    // Parents are made as needed. Paths may be in the long form.
    virtual void MakeFolder(const std::string& path, std::uint32_t attributes = platform::faDirectory) = 0;
    virtual void MakeFile(const std::string& path, const std::string& bytes = std::string(),
                          std::uint32_t attributes = platform::faArchive) = 0;
    // A link to an existing folder: a junction on Windows and in the fake, a
    // Unix symbolic link under Wine.
    virtual void MakeFolderLink(const std::string& path, const std::string& target) = 0;
    // Another program reads the file, not sharing deletion, until the row ends.
    virtual void HoldOpen(const std::string& path) = 0;
    // Another program reads the file, sharing deletion, until LetGo or the
    // row's end.
    virtual void HoldOpenSharingDelete(const std::string& path) = 0;
    virtual void LetGo(const std::string& path) = 0;

    // A key of this row's own under the current user, as a path for
    // platform::OpenRegistryKey(RootKey::CurrentUser, ...); made by the first
    // value set in it.
    virtual std::string RegistryKey() const = 0;
    virtual void SetRegistryValue(const std::string& name, std::uint32_t type, const std::string& bytes) = 0;

    // The shell's application-data folder exists, or the shell cannot give it.
    virtual void ShowAppDataFolder() = 0;
    virtual void HideAppDataFolder() = 0;
};

// A fresh fixture for one row, on the machine this build runs against.
std::unique_ptr<Fixture> NewFixture();
// True when the rows run on Wine rather than on the fake.
bool OnWine();

}  // namespace contract
