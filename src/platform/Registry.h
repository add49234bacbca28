// A registry object for reading one key at a time, read only; its key is
// closed when it is released, also when a read raises. Portable: it reaches
// the system only through platform/Platform.h.
#pragma once

#include "platform/Platform.h"

#include <memory>
#include <string>

class TRegistry {
public:
    TRegistry() = default;
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    void SetRootKey(platform::RootKey root);
    // Opens an existing key for reading; never creates one.
    bool OpenKey(const std::string& path);
    bool ValueExists(const std::string& name);
    // A string or expandable string value up to its first zero character,
    // with the variables an expandable one names replaced by their values: a
    // path stored that way names its folder only expanded. Any other type,
    // or bytes that cannot be had, raise ERegistryException.
    std::string ReadExpandedString(const std::string& name);

private:
    void CloseKey();
    platform::RegistryString Read(const std::string& name);

    platform::RootKey root_ = platform::RootKey::CurrentUser;
    std::unique_ptr<platform::RegistryKey> key_;
};
