/*
 * Reads string values from one key at a time under a chosen root; choosing a root or opening a
 * path first lets go of the key held, even if the open then fails.
 */
#include "platform/Registry.h"

#include "common/Exceptions.h"

#include <utility>

void TRegistry::SetRootKey(platform::RootKey root) {
    CloseKey();
    root_ = root;
}

bool TRegistry::OpenKey(const std::string& path) {
    CloseKey();
    key_ = platform::OpenRegistryKey(root_, path);
    return key_ != nullptr;
}

void TRegistry::CloseKey() { key_.reset(); }

bool TRegistry::ValueExists(const std::string& name) { return key_ && key_->HasValue(name); }

platform::RegistryString TRegistry::Read(const std::string& name) {
    // The default value is empty text, so having no open key reads like a missing value.
    if (!key_) return {};
    platform::RegistryString value = key_->ReadString(name);
    switch (value.outcome) {
    case platform::RegistryString::Outcome::Text: return value;
    case platform::RegistryString::Outcome::NotText: throw ERegistryException("Invalid data type for '" + name + "'");
    case platform::RegistryString::Outcome::Unreadable: break;
    }
    throw ERegistryException("Failed to get data for '" + name + "'");
}

std::string TRegistry::ReadExpandedString(const std::string& name) {
    const platform::RegistryString value = Read(name);
    // A plain string holding %TEMP% comes back as written.
    return value.expandable ? platform::ExpandVariables(value.text) : value.text;
}
