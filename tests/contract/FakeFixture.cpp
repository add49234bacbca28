// The contract's fixture over the in-memory fake: a fresh fake machine per row.
#include "Fixture.h"

#include "FakePlatform.h"

namespace contract {

namespace {

class FakeFixture : public Fixture {
public:
    FakeFixture() {
        fake::Reset();
        fake::MakeFolder(Folder());
    }
    ~FakeFixture() override { fake::Reset(); }
    FakeFixture(const FakeFixture&) = delete;
    FakeFixture& operator=(const FakeFixture&) = delete;

    std::string Folder() const override { return "C:\\Contract"; }

    void MakeFolder(const std::string& path, std::uint32_t attributes) override { fake::MakeFolder(path, attributes); }
    void MakeFile(const std::string& path, const std::string& bytes, std::uint32_t attributes) override {
        fake::MakeFile(path, bytes, attributes);
    }
    void MakeFolderLink(const std::string& path, const std::string& target) override {
        fake::MakeFolderLink(path, target);
    }
    void HoldOpen(const std::string& path) override { fake::SetHeldOpen(path); }
    void HoldOpenSharingDelete(const std::string& path) override { fake::HoldSharingDelete(path); }
    void LetGo(const std::string& path) override { fake::LetGo(path); }

    std::string RegistryKey() const override { return "Software\\TrovamixContract"; }
    void SetRegistryValue(const std::string& name, std::uint32_t type, const std::string& bytes) override {
        fake::SetRegistryValue(platform::RootKey::CurrentUser, RegistryKey(), name, type, bytes);
    }

    void ShowAppDataFolder() override {
        const std::string path = "C:\\Users\\Contract\\AppData\\Roaming";
        fake::MakeFolder(path);
        fake::SetShellPath(path);
    }
    void HideAppDataFolder() override { fake::SetShellLocation(false); }
};

}  // namespace

std::unique_ptr<Fixture> NewFixture() { return std::make_unique<FakeFixture>(); }
bool OnWine() { return false; }

}  // namespace contract
