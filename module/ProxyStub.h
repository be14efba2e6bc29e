// The proxy/stub through which the platform marshals a host's IWavWriterSink between
// apartments (Windows: compiled by widl from writer/interfaces/ZelvoWavWriter.idl into the
// module): its class object, served by the module's DllGetClassObject, and its registration
// for the interface, after the type library's and removed before it.
#pragma once

#include <windows.h>

#include "baseclasses/ModuleSupport.h"

// The proxy/stub's class object for DllGetClassObject and DllCanUnloadNow; null natively,
// where the stand-in marshals nothing.
const CModuleClassObjects *ProxyStubClassObjects();

// Registers the class (HKEY_CLASSES_ROOT\CLSID\{725FCC81-3007-4B3C-AA0E-FAC16B607CCA}, served by
// this module, "ThreadingModel" "Both") and the interface's key naming it
// (Interface\{IID_IWavWriterSink}\ProxyStubClsid32), the latter in both registry views as the
// type library's interface keys are.
HRESULT RegisterProxyStub();
// Removes this module's registration of the class, and the interface's key unless the other
// platform's module (x86 and x64 side by side) still registers the class. Nothing registered
// counts as removed.
HRESULT UnregisterProxyStub();
