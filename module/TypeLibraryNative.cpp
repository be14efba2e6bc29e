// Natively the module carries no type library: the stand-in has no OLE Automation type
// libraries and marshals nothing, so registration has nothing to add or remove here.
#include "module/TypeLibrary.h"

HRESULT RegisterTypeLibrary() { return S_OK; }

HRESULT UnregisterTypeLibrary() { return S_OK; }
