// Registration of a module's classes: as COM servers under HKEY_CLASSES_ROOT, and as
// DirectShow filters with the filter mapper, from the factory templates and their setup data;
// and the part of a type library's unregistration that one platform's module may do while
// another platform's module has the same library registered.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "baseclasses/ModuleSupport.h"

// Registers (TRUE) or unregisters (FALSE) every class of g_Templates; the body of a module's
// DllRegisterServer and DllUnregisterServer. Registering writes each class's COM server keys,
// then registers each filter with IFilterMapper2 (IFilterMapper when there is no
// IFilterMapper2), stopping at the first failure and returning it. Unregistering takes the
// filters out of the mapper and then, when that succeeded, deletes the server keys. A filter
// that was not registered counts as unregistered.
HRESULT AMovieDllRegisterServer2(BOOL doRegister);

// The module's full path (at most MAX_PATH characters, in the ANSI code page), widened: what
// registration writes as the server of the module's classes.
HRESULT ModulePath(WCHAR (&path)[MAX_PATH]);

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

// A registered type library: one registration per platform, the key
// HKEY_CLASSES_ROOT\TypeLib\{libid}\{major}.{minor}\{lcid}\win32 of a 32-bit module and ...\win64
// of a 64-bit one (version and locale in hexadecimal, as the platform writes them), each in its
// platform's registry view. The interface keys the registrations write (Interface\{iid},
// through which the platform marshals the library's interfaces) are one set that every
// platform's registration shares.
struct TypeLibraryVersion {
    GUID libid;
    WORD majorVersion;
    WORD minorVersion;
    LCID lcid;
};

// Unregisters the library for this module's platform as far as a module may while another
// platform's registration of it remains. S_OK: nothing is left to do, the library being
// registered for this platform no longer, or another platform's registration of it remaining
// (read in that platform's view), in which case this platform's key alone is deleted and the
// interface keys stay for the other. S_FALSE: this platform's registration is the last one;
// the caller removes it whole with the platform's UnRegisterTypeLib, the interface keys with
// it. A failing registry call is returned.
HRESULT UnregisterTypeLibraryForPlatform(const TypeLibraryVersion &version);
