// Registration of a module's classes: as COM servers under HKEY_CLASSES_ROOT, and as
// DirectShow filters with the filter mapper, from the factory templates and their setup data.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "ModuleSupport.h"

// Registers (TRUE) or unregisters (FALSE) every class of g_Templates; the body of a module's
// DllRegisterServer and DllUnregisterServer. Registering writes each class's COM server keys,
// then registers each filter with IFilterMapper2 (IFilterMapper when there is no
// IFilterMapper2), stopping at the first failure and returning it. Unregistering takes the
// filters out of the mapper and then, when that succeeded, deletes the server keys. A filter
// that was not registered counts as unregistered.
HRESULT AMovieDllRegisterServer2(BOOL doRegister);

// Writes HKEY_CLASSES_ROOT\CLSID\{clsid} = description, its subkey serverType = fileName and
// the subkey's "ThreadingModel" = threadingModel; the first failing registry call stops and is
// returned. Earlier writes stay.
HRESULT AMovieSetupRegisterServer(REFCLSID clsServer, LPCWSTR description, LPCWSTR fileName,
                                  LPCWSTR threadingModel = L"Both", LPCWSTR serverType = L"InprocServer32");
// Deletes HKEY_CLASSES_ROOT\CLSID\{clsid} with every key below it, the deepest first. A key
// that cannot be opened counts as already removed: always S_OK.
HRESULT AMovieSetupUnregisterServer(REFCLSID clsServer);

// Registers (or only unregisters) one filter's setup data with the mapper.
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), a filter that was not registered, counts as S_OK.
HRESULT AMovieSetupRegisterFilter2(const AMOVIESETUP_FILTER *setup, IFilterMapper2 *mapper, BOOL doRegister);
HRESULT AMovieSetupRegisterFilter(const AMOVIESETUP_FILTER *setup, IFilterMapper *mapper, BOOL doRegister);
