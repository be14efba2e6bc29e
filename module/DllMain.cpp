// The module's entry, called by the loader at process attach and detach.
#include <windows.h>

#include "baseclasses/ModuleSupport.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    return DllEntryPoint(instance, reason, reserved);
}
