// What a row of the platform contract may lay out before it asks the
// platform. One implementation sets up the in-memory fake; the other a
// scratch folder, a registry key and windows of its own on the real system
// (Wine). Paths are WTF-8 and plain absolute, as platform:: takes them; set-up
// that the system refuses throws, so the row fails instead of asking about
// something not there.
#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <memory>
#include <string>

namespace contract {

enum Attribute : unsigned { kReadOnly = 1, kHidden = 2, kSystem = 4 };

class Fixture {
public:
    virtual ~Fixture() = default;

    // An empty folder of this row's own: drive-absolute, short, no trailing
    // separator.
    virtual std::string Folder() const = 0;

    // Parents are made as needed.
    virtual void MakeFolder(const std::string& path, unsigned attributes = 0) = 0;
    virtual void MakeFile(const std::string& path, const std::string& bytes = std::string(),
                          unsigned attributes = 0) = 0;
    // A link to an existing folder: a junction on Windows and in the fake, a
    // Unix symbolic link under Wine.
    virtual void MakeFolderLink(const std::string& path, const std::string& target) = 0;
    // What only the Linux side can make, made there (the fake models it as
    // Wine shows it): a Unix symbolic link to an existing file; an entry of
    // an existing folder whose one name may hold a backslash (a file, or an
    // empty folder).
    virtual void MakeUnixFileLink(const std::string& path, const std::string& target) = 0;
    virtual void MakeUnixName(const std::string& folder, const std::string& name, bool asFolder) = 0;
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
    // A string value (REG_SZ, or REG_EXPAND_SZ when expandable), stored as
    // the system stores a text: UTF-16 with a terminating zero.
    virtual void SetRegistryString(const std::string& name, const std::string& text, bool expandable = false) = 0;
    // A value of another type, with these bytes.
    virtual void SetRegistryOther(const std::string& name, std::uint32_t type, const std::string& bytes) = 0;
    // A REG_SZ value holding exactly these bytes: how stored bytes read as
    // text is the Windows layer's, so only the real system takes this.
    virtual void SetRegistryStoredBytes(const std::string& name, const std::string& bytes) = 0;

    // The shell's application-data folder exists: its path as the user's
    // environment names it. Or the shell cannot give it.
    virtual std::string ShowAppDataFolder() = 0;
    virtual void HideAppDataFolder() = 0;

    // A hidden top-level window of this class and caption that goes when it
    // handles the close request.
    virtual platform::WindowHandle AddWindow(const std::string& className, const std::string& caption) = 0;
    // The same, but one that handles the close request and stays open (its
    // program asks whether to save first).
    virtual platform::WindowHandle AddWindowThatStays(const std::string& className, const std::string& caption) = 0;

    // This program's current folder, until the row ends.
    virtual void SetCurrentFolder(const std::string& path) = 0;

    // A variable of this program's environment; empty removes it.
    virtual void SetVariable(const std::string& name, const std::string& value) = 0;

    // A name of this row's own for a lock among copies of the program.
    virtual std::string LockName() const = 0;
    // Another copy takes the lock and lets go that much later, or, when
    // negative, at the row's end.
    virtual void HoldLock(const std::string& name, int releaseAfterMs) = 0;
    // Another copy took the lock and ended without letting go.
    virtual void AbandonLock(const std::string& name) = 0;
    // Whether another copy could take the lock now.
    virtual bool OthersCanTakeLock(const std::string& name) = 0;

    // Another program keeps sending messages to a window of this thread,
    // each answered only while the platform waits, until the row ends.
    virtual void KeepSendingMessages() = 0;
};

// A fresh fixture for one row, on the machine this build runs against.
std::unique_ptr<Fixture> NewFixture();
// True when the rows run on Wine rather than on the fake.
bool OnWine();

}  // namespace contract
