// The module's type library (ZelvoWavWriter.idl, embedded as resource TYPELIB 1 in the
// Windows module): registered after the server and the filter, removed before them. Through
// it the platform marshals IWavWriterConfig and IWavWriterControl across apartments.
#pragma once

#include <windows.h>

HRESULT RegisterTypeLibrary();
// A type library that is not registered counts as removed.
HRESULT UnregisterTypeLibrary();
