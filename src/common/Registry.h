// A registry object for reading one key at a time; its key is closed when it
// is released, also when a read raises. Portable: it reaches the system only
// through platform/Platform.h, so the tests run it over the fake.
#pragma once

#include "platform/Platform.h"

#include <string>

class TRegistry {
public:
    explicit TRegistry(std::uint32_t access);
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;
    virtual ~TRegistry();

    virtual void SetRootKey(platform::RootKey root);
    // Opens an existing key; never creates one.
    virtual bool OpenKey(const std::string& path);
    virtual void CloseKey();
    virtual bool ValueExists(const std::string& name);
    // String and expandable string values as stored, up to the first zero
    // character; any other type raises ERegistryException.
    virtual std::string ReadString(const std::string& name);

private:
    void Release();

    std::uint32_t access_;
    platform::RootKey root_ = platform::RootKey::CurrentUser;
    platform::RegistryKey key_ = 0;
    bool open_ = false;
};
