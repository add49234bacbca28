/*
 * Holds at most one open registry key, with open_ and not the handle's value telling whether there
 * is one. Choosing a root or opening a path closes the previous key first, so a failed open leaves
 * none open, and reads then find nothing.
 */
#include "common/Registry.h"

#include "common/Exceptions.h"

#include <vector>

TRegistry::TRegistry(std::uint32_t access) : access_(access) {}

// Calls the non-virtual Release, since a virtual call from a destructor would not reach a derived
// class's override.
TRegistry::~TRegistry() { Release(); }

void TRegistry::SetRootKey(platform::RootKey root) {
    CloseKey();
    root_ = root;
}

bool TRegistry::OpenKey(const std::string& path) {
    CloseKey();
    open_ = platform::OpenRegistryKey(root_, path, access_, key_);
    return open_;
}

void TRegistry::CloseKey() { Release(); }

void TRegistry::Release() {
    if (open_) platform::CloseRegistryKey(key_);
    open_ = false;
    key_ = 0;
}

bool TRegistry::ValueExists(const std::string& name) {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    return open_ && platform::QueryRegistryValue(key_, name, type, nullptr, size);
}

std::string TRegistry::ReadString(const std::string& name) {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // The null buffer asks for type and size only; a missing or empty value gives an empty string,
    // not an error.
    if (!open_ || !platform::QueryRegistryValue(key_, name, type, nullptr, size) || size == 0) return {};
    std::vector<std::uint8_t> data(size);
    std::uint32_t got = size;
    if (!platform::QueryRegistryValue(key_, name, type, data.data(), got))
        throw ERegistryException("Failed to get data for '" + name + "'");
    if (type != platform::kRegSz && type != platform::kRegExpandSz)
        throw ERegistryException("Invalid data type for '" + name + "'");
    // Keeps the length passed on within the buffer, whatever size the second query reported.
    if (got > size) got = size;
    return platform::RegistryText(data.data(), got);
}
