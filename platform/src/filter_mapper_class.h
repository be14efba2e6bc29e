// The stand-in's filter mapper as a class the COM runtime creates (com_runtime.cpp).
#pragma once

#include <windows.h>

namespace standin {

// CLSID_FilterMapper2 or CLSID_FilterMapper.
bool IsFilterMapperClass(REFCLSID clsid);

// A new mapper object asked for riid (*ppv is null on entry); REGDB_E_CLASSNOTREG while the
// class is made unavailable.
HRESULT CreateFilterMapper(REFCLSID clsid, REFIID riid, void **ppv);

}  // namespace standin
