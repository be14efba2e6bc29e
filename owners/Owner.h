// The one shape of every owner: one thing the platform hands out, given back when the owner goes
// or takes another.
#pragma once

#include <utility>

// Owner of one value of a kind, described by Kind:
//   Kind::Type            what is owned (a handle, a pointer, a descriptor)
//   Kind::Empty()         the value that owns nothing
//   Kind::GiveBack(value) gives a value back to the platform; true when that succeeded
// Put for a call that hands one out through an out-pointer, Attach to take over one the caller
// owns, Detach to hand it on, Reset to give it back now.
template <class Kind>
class COwner {
public:
    using Type = typename Kind::Type;

    COwner() = default;
    // Takes over a value the caller owns (the empty one included).
    explicit COwner(Type owned) : value(owned) {}
    ~COwner() { Reset(); }
    COwner(const COwner &) = delete;
    COwner &operator=(const COwner &) = delete;
    COwner(COwner &&other) noexcept : value(other.Detach()) {}
    COwner &operator=(COwner &&other) noexcept
    {
        if (this != &other)
            Attach(other.Detach());
        return *this;
    }

    Type Get() const { return value; }
    explicit operator bool() const { return value != Kind::Empty(); }

    // Gives back the value held, and receives a new one through the returned out-pointer.
    Type *Put()
    {
        Reset();
        return &value;
    }

    // Gives back the value held and takes over one the caller owns.
    void Attach(Type owned)
    {
        Reset();
        value = owned;
    }

    // Hands the value held on to the caller; the owner is empty.
    Type Detach() { return std::exchange(value, Kind::Empty()); }

    // Gives back the value held now; false when the platform reported a failure (true when
    // there was nothing to give back).
    bool Reset() { return !*this || Kind::GiveBack(Detach()); }

private:
    Type value = Kind::Empty();
};
