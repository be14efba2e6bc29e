// Owner of one COM interface reference: released when the owner goes or takes another.
#pragma once

#include <windows.h>

#include "owners/Owner.h"

template <class Interface>
struct ComReferenceKind {
    using Type = Interface *;
    static Type Empty() { return nullptr; }
    static bool GiveBack(Type object)
    {
        object->Release();
        return true;
    }
};

// The owner's verbs (Put for out-pointers, Attach and Detach to take over and hand on a
// reference, Reset), and the reference counting of COM besides.
template <class Interface>
class ComPtr : public COwner<ComReferenceKind<Interface>> {
public:
    using COwner<ComReferenceKind<Interface>>::COwner;

    Interface *operator->() const { return this->Get(); }

    // Put, as the void ** of QueryInterface and its kin.
    void **PutVoid() { return reinterpret_cast<void **>(this->Put()); }

    // Holds a reference of its own on an object the caller keeps (null included).
    void Share(Interface *object)
    {
        if (object)
            object->AddRef();
        this->Attach(object);
    }

    // The object with a reference added for the caller (an out-pointer's value); null for none.
    Interface *Copy() const
    {
        if (*this)
            this->Get()->AddRef();
        return this->Get();
    }

    // Another interface of the same object, with a reference of its own.
    template <class Other>
    HRESULT As(REFIID iid, ComPtr<Other> *other) const
    {
        return this->Get()->QueryInterface(iid, other->PutVoid());
    }
};
