// Critical sections: each one a recursive mutex on the heap, which ThreadSanitizer understands.
#include <windows.h>

#include <mutex>

struct CriticalSectionLock {
    std::recursive_mutex mutex;
};

void InitializeCriticalSection(LPCRITICAL_SECTION section) { section->lock = new CriticalSectionLock; }

void EnterCriticalSection(LPCRITICAL_SECTION section) { section->lock->mutex.lock(); }

void LeaveCriticalSection(LPCRITICAL_SECTION section) { section->lock->mutex.unlock(); }

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    delete section->lock;
    section->lock = nullptr;
}
