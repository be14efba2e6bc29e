// VirtualAlloc over anonymous mappings. Each block is preceded by one page of its own that
// records the mapping's length, so that VirtualFree can release the block whole from its
// address alone, as the platform does.
#include <windows.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

std::size_t PageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

} // namespace

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect)
{
    const std::size_t page = PageSize();
    if (address || size == 0 || allocationType != (MEM_RESERVE | MEM_COMMIT) ||
        protect != PAGE_READWRITE || size > SIZE_MAX - 2 * page) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::size_t length = page + (size + page - 1) / page * page;
    void *mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    *static_cast<std::size_t *>(mapping) = length;
    return static_cast<BYTE *>(mapping) + page;
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType)
{
    const std::size_t page = PageSize();
    if (!address || size != 0 || freeType != MEM_RELEASE ||
        reinterpret_cast<std::uintptr_t>(address) % page != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    void *mapping = static_cast<BYTE *>(address) - page;
    if (munmap(mapping, *static_cast<std::size_t *>(mapping)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
