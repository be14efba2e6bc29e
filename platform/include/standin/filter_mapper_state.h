// Test controls of the stand-in's filter mapper (native target only): what the mapper holds,
// and a way to make it unavailable. Not part of the platform. Its calls are made to fail
// through the fault planner (faults.h).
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

// Forgets every registration and makes both mapper classes available again.
void ResetFilterMapper();

// CoCreateInstance of CLSID_FilterMapper2 or CLSID_FilterMapper answers REGDB_E_CLASSNOTREG
// while that class is unavailable.
void SetFilterMapperAvailable(REFCLSID mapperClass, bool available);

}  // namespace standin
