// Owner of an open registry key.
#pragma once

#include <utility>

#include <windows.h>

// An open registry key, or none; closed when the owner goes.
class CRegistryKey {
public:
    CRegistryKey() = default;
    ~CRegistryKey()
    {
        if (key)
            RegCloseKey(key);
    }
    CRegistryKey(const CRegistryKey &) = delete;
    CRegistryKey &operator=(const CRegistryKey &) = delete;

    HKEY Get() const { return key; }
    // For a call that opens a key: the key held is closed first.
    PHKEY Receive()
    {
        if (key)
            RegCloseKey(std::exchange(key, nullptr));
        return &key;
    }

private:
    HKEY key = nullptr;
};
