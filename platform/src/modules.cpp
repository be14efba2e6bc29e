// Loaded modules over the dynamic loader: a module's handle is the base address of its
// mapping, which dladdr reports for any address inside it.
#include <windows.h>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// The modules loaded through LoadLibraryA, by module handle: the loader's handle (the same for
// every dlopen of one shared object) and the loads not yet freed.
struct LoadedModule {
    // Needed for dlsym and dlclose, which do not accept the base address that callers hold.
    void *handle;
    unsigned loads;
};
std::mutex loadedLock;
std::map<HMODULE, LoadedModule> loaded;

// Gives null when the address lies in no loaded module.
HMODULE BaseOf(const void *address)
{
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fbase)
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

// Knows only modules loaded through LoadLibraryA; a handle obtained from GetModuleHandleExA alone
// gives null.
void *LoaderHandleOf(HMODULE module)
{
    std::lock_guard<std::mutex> hold(loadedLock);
    auto found = loaded.find(module);
    return found == loaded.end() ? nullptr : found->second.handle;
}

// The file of a module as an absolute path.
std::string PathOf(HMODULE module)
{
    if (!module) {
        char path[PATH_MAX];
        // readlink writes no terminator, so the string is built from the returned length.
        ssize_t length = readlink("/proc/self/exe", path, sizeof path);
        return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
    }
    Dl_info info;
    // The address must be the module's base itself; one elsewhere inside the mapping is refused.
    if (!dladdr(module, &info) || static_cast<HMODULE>(info.dli_fbase) != module || !info.dli_fname)
        return std::string();
    if (info.dli_fname[0] == '/')
        return info.dli_fname;
    char absolute[PATH_MAX];
    // A relative name is resolved against the current directory at the time of this call, not of
    // the load.
    return realpath(info.dli_fname, absolute) ? std::string(absolute) : std::string();
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR fileName)
{
    void *handle = fileName ? dlopen(fileName, RTLD_NOW | RTLD_LOCAL) : nullptr;
    link_map *map = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) {
        // The load succeeded but its link map could not be read, so the reference just taken is
        // given back.
        if (handle)
            dlclose(handle);
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // l_ld is the address of the module's dynamic section, which lies inside its mapping, so
    // BaseOf can find the base from it.
    HMODULE module = BaseOf(map->l_ld);
    std::lock_guard<std::mutex> hold(loadedLock);
    // A first load creates a zeroed entry, so loads goes from 0 to 1; a second load of the same
    // file finds it and makes 2.
    LoadedModule &entry = loaded[module];
    entry.handle = handle;
    ++entry.loads;
    return module;
}

BOOL FreeLibrary(HMODULE module)
{
    void *handle = nullptr;
    {
        std::lock_guard<std::mutex> hold(loadedLock);
        auto found = loaded.find(module);
        if (found == loaded.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Copied out because the entry may be erased next. Each call closes one dlopen, and the
        // entry goes with the last.
        handle = found->second.handle;
        if (--found->second.loads == 0)
            loaded.erase(found);
    }
    // Outside the lock: the module's DllMain runs when this was its last load.
    dlclose(handle);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    void *handle = LoaderHandleOf(module);
    void *address = handle && procName ? dlsym(handle, procName) : nullptr;
    if (!address) {
        // An unknown module and a missing name are told apart by whether a loader handle was
        // found.
        SetLastError(handle ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(address);
}

BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE *module)
{
    if (!module) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = nullptr;
    // Only this exact combination is served: moduleName is then an address rather than a name, and
    // no load is counted, so the result needs no FreeLibrary.
    constexpr DWORD byAddress = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (flags != byAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = BaseOf(moduleName);
    if (!*module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    std::string path = PathOf(module);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    // Checked first because size - 1 below would wrap around at zero.
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The terminator needs room too. A 7-character path with size 7 is cut to 6 characters and
    // returns 7; with size 8 it fits whole and also returns 7. A result equal to size therefore
    // means truncation.
    if (path.size() >= size) {
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

// The dynamic loader makes no per-thread calls into modules, so there is nothing to switch off.
BOOL DisableThreadLibraryCalls(HMODULE) { return TRUE; }
