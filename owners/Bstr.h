// Owner of a BSTR.
#pragma once

#include <utility>

#include <windows.h>

// A BSTR (or null), freed with SysFreeString when the owner goes.
class CBstr {
public:
    CBstr() = default;
    explicit CBstr(BSTR string) : string(string) {}
    ~CBstr() { SysFreeString(string); }
    CBstr(const CBstr &) = delete;
    CBstr &operator=(const CBstr &) = delete;

    BSTR Get() const { return string; }
    // For a call that hands out a BSTR: the one held is freed first.
    BSTR *Receive()
    {
        SysFreeString(std::exchange(string, nullptr));
        return &string;
    }

private:
    BSTR string = nullptr;
};
