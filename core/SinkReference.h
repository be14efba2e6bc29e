// The installed host sink, kept so that every call reaches it in its own apartment.
#pragma once

#include <windows.h>

#include "owners/ComPtr.h"
#include "WavWriterInterfaces.h"

// The installing thread's reference goes into the platform's global interface table, and each
// call takes from there the reference valid on the calling thread: the sink itself in the
// sink's apartment (and on every thread for a free-threaded sink, one that aggregates the
// free-threaded marshaler), a proxy into its apartment elsewhere, so that a single-threaded
// apartment's sink is called on its own thread. Two sinks are held as they are and called
// directly: one installed from a thread without COM, which has no apartment to keep to, and one
// of the multithreaded apartment that the platform cannot marshal (no proxy/stub registered for
// IWavWriterSink: a module loaded without registration), which threads of that apartment may
// call. A single-threaded apartment's sink that cannot be marshaled is refused.
class CSinkReference {
public:
    CSinkReference() = default;
    ~CSinkReference() { Reset(); }
    CSinkReference(const CSinkReference &) = delete;
    CSinkReference &operator=(const CSinkReference &) = delete;
    CSinkReference(CSinkReference &&other) noexcept;
    CSinkReference &operator=(CSinkReference &&other) noexcept;

    // Holds the sink, on the calling thread (the caller keeps its own reference); on a failure
    // nothing is held.
    HRESULT Hold(IWavWriterSink *sink);
    // Lets go of the sink (from any thread).
    void Reset();
    explicit operator bool() const { return table || direct; }

    // The sink's reference valid on the calling thread, with a reference of its own.
    HRESULT OnThisThread(ComPtr<IWavWriterSink> *sink) const;

private:
    ComPtr<IGlobalInterfaceTable> table; // set while the sink is in the table under cookie
    DWORD cookie = 0;
    ComPtr<IWavWriterSink> direct;
};
