// Owner of one COM interface reference: released when the owner goes or takes another.
#pragma once

#include <utility>

#include <windows.h>

template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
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
