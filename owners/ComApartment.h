// Owner of COM on the calling thread.
#pragma once

#include <windows.h>

// Initialises COM on the thread in the apartment asked for, for the owner's lifetime; an
// initialisation that failed (the thread is in the other kind of apartment already) is not
// undone. S_FALSE (COM was initialised on the thread already) counts as its own and is undone.
class CComApartment {
public:
    explicit CComApartment(DWORD kind = COINIT_APARTMENTTHREADED) : result(CoInitializeEx(nullptr, kind)) {}
    ~CComApartment()
    {
        if (SUCCEEDED(result))
            CoUninitialize();
    }
    CComApartment(const CComApartment &) = delete;
    CComApartment &operator=(const CComApartment &) = delete;

    HRESULT Result() const { return result; }

private:
    const HRESULT result;
};
