// The allocation hook of the stand-in's fault planner: the nothrow forms of operator new,
// replaced for the program that links this file, ask the planner first and return null for
// an allocation planned to fail, as when memory runs out. Otherwise they take the memory from
// the ordinary operator new, so that every delete (and a sanitizer's bookkeeping) matches.
// The system's own code allocates its objects and strings with new (std::nothrow); the
// containers of the standard library use the throwing forms, which are left alone.
#include <new>

#include "standin/faults.h"

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    if (standin::CountCall(standin::Call::Allocation).fails)
        return nullptr;
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    if (standin::CountCall(standin::Call::Allocation).fails)
        return nullptr;
    try {
        return ::operator new[](size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
