// The module's entry, called by the loader at process attach and detach.
#include <windows.h>

#include "baseclasses/ModuleSupport.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
#if defined(_WIN32) && !defined(_WIN64)
    // The x86 module stays loaded once loaded. Its static copy of the toolchain's thread
    // library (winpthreads, which libgcc uses to register the module's unwind tables at load)
    // takes a TLS slot and two handles at every load and gives none of them back at the
    // unload: after about a thousand unloads and loads the process's TLS slots run out and the
    // module fails inside its next load. The x64 module, whose unwinding needs no
    // registration, unloads as any module does.
    if (reason == DLL_PROCESS_ATTACH) {
        HMODULE self = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&DllMain), &self);
    }
#endif
    return DllEntryPoint(instance, reason, reserved);
}
