// The contract's fixture over the in-memory fake: a fresh fake machine per row.
#include "Fixture.h"

#include "FakePlatform.h"

#include <stdexcept>

namespace contract {

namespace {

// The contract's marks and the fake's are separate sets of flags, so each bit is carried over by
// name: kReadOnly | kSystem, which is 1 | 4 = 5, becomes fake::kReadOnly | fake::kSystem. A bit
// without a line here is dropped silently, so a new mark in Fixture.h needs its line too.
unsigned FakeAttributes(unsigned attributes) {
    unsigned out = 0;
    if (attributes & kReadOnly) out |= fake::kReadOnly;
    if (attributes & kHidden) out |= fake::kHidden;
    if (attributes & kSystem) out |= fake::kSystem;
    return out;
}

// The fake machine is reached through free functions and is shared by the whole program; this
// object holds nothing of its own. Two fixtures alive at once would lay out the same machine, and
// the end of either would reset it under the other, which is why copying is ruled out.
class FakeFixture : public Fixture {
public:
    FakeFixture() {
        // Reset first, then the folder: the other way round the reset would take the row's folder
        // away again.
        fake::Reset();
        fake::MakeFolder(Folder());
    }
    ~FakeFixture() override { fake::Reset(); }
    FakeFixture(const FakeFixture&) = delete;
    FakeFixture& operator=(const FakeFixture&) = delete;

    std::string Folder() const override { return "C:\\Contract"; }

    void MakeFolder(const std::string& path, unsigned attributes) override {
        fake::MakeFolder(path, FakeAttributes(attributes));
    }
    void MakeFile(const std::string& path, const std::string& bytes, unsigned attributes) override {
        fake::MakeFile(path, bytes, FakeAttributes(attributes));
    }
    void MakeFolderLink(const std::string& path, const std::string& target) override {
        fake::MakeFolderLink(path, target);
    }
    void MakeUnixFileLink(const std::string& path, const std::string& target) override {
        fake::MakeUnixFileLink(path, target);
    }
    void MakeUnixName(const std::string& folder, const std::string& name, bool asFolder) override {
        fake::MakeUnixName(folder, name, asFolder);
    }
    void HoldOpen(const std::string& path) override { fake::HoldOpen(path); }
    void HoldOpenSharingDelete(const std::string& path) override { fake::HoldOpenSharingDelete(path); }
    void LetGo(const std::string& path) override { fake::LetGo(path); }

    std::string RegistryKey() const override { return "Software\\TrovamixContract"; }
    void SetRegistryString(const std::string& name, const std::string& text, bool expandable) override {
        fake::SetRegistryString(platform::RootKey::CurrentUser, RegistryKey(), name, text, expandable);
    }
    void SetRegistryOther(const std::string& name, std::uint32_t, const std::string&) override {
        // The type and the bytes are dropped. The fake notes just that the value is no text, which
        // is what the rows ask of it.
        fake::SetRegistryNonText(platform::RootKey::CurrentUser, RegistryKey(), name);
    }
    void SetRegistryStoredBytes(const std::string&, const std::string&) override {
        // Throws instead of doing nothing, so a row that needs stored bytes but lacks its
        // fakeHasNot reason fails here.
        throw std::logic_error("the fake holds a value as the text it reads as");
    }

    std::string ShowAppDataFolder() override {
        const std::string path = "C:\\Users\\Contract\\AppData\\Roaming";
        // The folder is made as well as named, because the row also asks whether the path the
        // shell gave exists.
        fake::MakeFolder(path);
        fake::SetShellAppData(path);
        return path;
    }
    void HideAppDataFolder() override { fake::SetShellAppData(""); }

    platform::WindowHandle AddWindow(const std::string& className, const std::string& caption) override {
        return fake::AddTopWindow(className, caption);
    }
    platform::WindowHandle AddWindowThatStays(const std::string& className, const std::string& caption) override {
        fake::WindowBehaviour stays;
        stays.closes = false;
        stays.endsAfterMs = -1;
        return fake::AddTopWindow(className, caption, stays);
    }

    void SetCurrentFolder(const std::string& path) override { fake::SetCurrentFolder(path); }

    void SetVariable(const std::string& name, const std::string& value) override { fake::SetVariable(name, value); }

    std::string LockName() const override { return "Trovamix.Contract"; }
    void HoldLock(const std::string& name, int releaseAfterMs) override { fake::HoldLock(name, releaseAfterMs); }
    // The model's copies let go when they end.
    void AbandonLock(const std::string&) override {}
    bool OthersCanTakeLock(const std::string& name) override { return !fake::LockHeld(name); }

    // Each wait answers one; the model's waits are bounded by its clock.
    void KeepSendingMessages() override {
        fake::WhileWaiting([] {});
    }
};

}  // namespace

std::unique_ptr<Fixture> NewFixture() { return std::make_unique<FakeFixture>(); }
bool OnWine() { return false; }

}  // namespace contract
