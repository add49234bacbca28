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
    virtual ~TRegistry() = default;

    virtual void SetRootKey(platform::RootKey root);
    // Opens an existing key for reading; never creates one.
    virtual bool OpenKey(const std::string& path);
    virtual void CloseKey();
    virtual bool ValueExists(const std::string& name);
    // String and expandable string values as stored, up to the first zero
    // character; any other type, or bytes that cannot be had, raise
    // ERegistryException.
    virtual std::string ReadString(const std::string& name);
    // The same, with the variables an expandable string names replaced by
    // their values: a path stored that way names its folder only expanded.
    virtual std::string ReadExpandedString(const std::string& name);

private:
    platform::RegistryString Read(const std::string& name);

    platform::RootKey root_ = platform::RootKey::CurrentUser;
    std::unique_ptr<platform::RegistryKey> key_;
};
