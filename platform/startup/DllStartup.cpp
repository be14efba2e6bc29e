// The startup code of a native module, linked into it as the platform's C runtime links its
// DLL startup into every DLL: the module's DllMain hears of process attach when the module has
// been loaded and of process detach when it is unloaded, with the module's handle.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace {

HINSTANCE ThisModule()
{
    static const char inside = 0;
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       &inside, &module);
    return module;
}

// Constructed when the loader has mapped the module, destroyed when it unloads it. What
// DllMain answers has no effect: a shared object cannot refuse to load.
struct ProcessAttachment {
    ProcessAttachment() { DllMain(ThisModule(), DLL_PROCESS_ATTACH, nullptr); }
    ~ProcessAttachment() { DllMain(ThisModule(), DLL_PROCESS_DETACH, nullptr); }
    ProcessAttachment(const ProcessAttachment &) = delete;
    ProcessAttachment &operator=(const ProcessAttachment &) = delete;
};

const ProcessAttachment attachment;

}  // namespace
