// The module's type library (ZelvoWavWriter.idl, embedded as resource TYPELIB 1 in the
// Windows module): registered after the server and the filter, removed before them. Through
// it the platform marshals IWavWriterConfig and IWavWriterControl across apartments.
#pragma once

#include <windows.h>

HRESULT RegisterTypeLibrary();
// A type library that is not registered counts as removed. While the other platform's module
// has it registered (x86 and x64 side by side), only this platform's registration goes, and
// the interface keys they share stay for the other's marshalling.
HRESULT UnregisterTypeLibrary();
