// Test controls of the stand-in's filter mapper (native target only): what the mapper holds,
// and ways to make it unavailable or make one of its calls fail. Not part of the platform.
#pragma once

#include <string>
#include <vector>

#include "com.h"

namespace standin {

struct RegisteredPinType {
    GUID major;
    GUID minor;
};

struct RegisteredPin {
    std::wstring name;
    BOOL rendered;
    BOOL output;
    BOOL zero;
    BOOL many;
    CLSID connectsToFilter;
    std::wstring connectsToPin;
    std::vector<RegisteredPinType> types;
};

struct RegisteredFilter {
    CLSID clsid;
    std::wstring name;
    DWORD merit;
    std::vector<RegisteredPin> pins;
};

// The filters registered so far, in the order of their registration (both interfaces write to
// the same table).
std::vector<RegisteredFilter> RegisteredFilters();

// Forgets every registration and every control below.
void ResetFilterMapper();

// CoCreateInstance of CLSID_FilterMapper2 or CLSID_FilterMapper answers REGDB_E_CLASSNOTREG
// while that class is unavailable.
void SetFilterMapperAvailable(REFCLSID mapperClass, bool available);

// The mapper methods that can be made to fail; a call of IFilterMapper2 and of IFilterMapper
// of the same name count as one.
enum class MapperCall { UnregisterFilter, RegisterFilter, RegisterPin, RegisterPinType };

// The next call of that method returns the failure instead of doing its work.
void FailMapperCall(MapperCall call, HRESULT failure);

}  // namespace standin
