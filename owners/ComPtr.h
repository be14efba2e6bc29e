// Owner of one COM interface reference: released when the owner goes or takes another.
#pragma once

#include <utility>

#include <windows.h>

template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    // Takes over a reference the caller owns (null included).
    explicit ComPtr(Interface *owned) : pointer(owned) {}
    ~ComPtr() { Reset(); }
    ComPtr(const ComPtr &) = delete;
    ComPtr &operator=(const ComPtr &) = delete;
    ComPtr(ComPtr &&other) noexcept : pointer(std::exchange(other.pointer, nullptr)) {}
    ComPtr &operator=(ComPtr &&other) noexcept
    {
        if (this != &other) {
            Reset();
            pointer = std::exchange(other.pointer, nullptr);
        }
        return *this;
    }

    Interface *Get() const { return pointer; }
    Interface *operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }

    // Releases the reference held, and receives a new one through the returned out-pointer.
    Interface **Put()
    {
        Reset();
        return &pointer;
    }
    void **PutVoid() { return reinterpret_cast<void **>(Put()); }

    // Takes over a reference the caller owns.
    void Attach(Interface *object)
    {
        Reset();
        pointer = object;
    }

    // Holds a reference of its own on an object the caller keeps (null included).
    void Share(Interface *object)
    {
        if (object)
            object->AddRef();
        Reset();
        pointer = object;
    }

    // The object with a reference added for the caller (an out-pointer's value); null for none.
    Interface *Copy() const
    {
        if (pointer)
            pointer->AddRef();
        return pointer;
    }

    // Hands the reference held on to the caller; the owner is empty.
    Interface *Detach() { return std::exchange(pointer, nullptr); }

    void Reset()
    {
        if (pointer)
            std::exchange(pointer, nullptr)->Release();
    }

    // Another interface of the same object, with a reference of its own.
    template <class Other>
    HRESULT As(REFIID iid, ComPtr<Other> *other) const
    {
        return pointer->QueryInterface(iid, other->PutVoid());
    }

private:
    Interface *pointer = nullptr;
};
