// Owner of a wide string in CoTaskMem memory, as the platform's getters hand names out.
#pragma once

#include <utility>

#include <windows.h>

// A CoTaskMemAlloc'd wide string (or null), freed with CoTaskMemFree when the owner goes.
class CCoTaskMemString {
public:
    CCoTaskMemString() = default;
    ~CCoTaskMemString() { CoTaskMemFree(string); }
    CCoTaskMemString(const CCoTaskMemString &) = delete;
    CCoTaskMemString &operator=(const CCoTaskMemString &) = delete;

    LPWSTR Get() const { return string; }
    // For a call that hands out a string: the one held is freed first.
    LPWSTR *Receive()
    {
        CoTaskMemFree(std::exchange(string, nullptr));
        return &string;
    }

private:
    LPWSTR string = nullptr;
};
