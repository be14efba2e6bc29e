// A host's sink for the registered hosts, which records the thread of each call.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include "owners/ComPtr.h"
#include "WavWriterInterfaces.h"

// An event handle, closed by the owner.
struct Event {
    HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Event() = default;
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;
    ~Event() { CloseHandle(handle); }
};

// A host's sink that records each call with the thread it ran on, keeps the bytes of its
// Writes and sets `closed` at its Close. It lives on the heap, for as long as references
// (the writer's, its proxies') are held.
class CThreadRecordingSink final : public IWavWriterSink {
public:
    struct Call {
        std::string method;
        DWORD thread;
    };

    Event closed;

    static ComPtr<CThreadRecordingSink> Create() { return ComPtr<CThreadRecordingSink>(new CThreadRecordingSink); }

    std::vector<Call> Calls() const
    {
        const std::lock_guard<std::mutex> hold(lock);
        return calls;
    }
    std::vector<BYTE> Bytes() const
    {
        const std::lock_guard<std::mutex> hold(lock);
        return bytes;
    }
    // The threads of the calls to the method.
    std::vector<DWORD> ThreadsOf(const std::string &method) const
    {
        std::vector<DWORD> threads;
        for (const Call &call : Calls())
            if (call.method == method)
                threads.push_back(call.thread);
        return threads;
    }

    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = riid == IID_IUnknown || riid == IID_IWavWriterSink ? static_cast<IWavWriterSink *>(this) : nullptr;
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override
    {
        const ULONG left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    STDMETHODIMP SetFormat(const WAVEFORMATEX *) override { return E_NOTIMPL; }
    STDMETHODIMP GetFormat(WAVEFORMATEX *) override { return E_NOTIMPL; }
    STDMETHODIMP Open(LONG, BSTR) override
    {
        Record("Open");
        return S_OK;
    }
    STDMETHODIMP Seek(LONGLONG, DWORD, LONGLONG *) override { return E_NOTIMPL; }
    STDMETHODIMP Tell(LONGLONG *) override { return E_NOTIMPL; }
    STDMETHODIMP Read(LONG, BYTE *, LONG *done) override
    {
        *done = 0;
        return E_NOTIMPL;
    }
    STDMETHODIMP Flush() override { return E_NOTIMPL; }
    STDMETHODIMP Write(LONG count, const BYTE *data, LONG *done) override
    {
        Record("Write");
        const std::lock_guard<std::mutex> hold(lock);
        bytes.insert(bytes.end(), data, data + count);
        *done = count;
        return S_OK;
    }
    STDMETHODIMP Close() override
    {
        Record("Close");
        SetEvent(closed.handle);
        return S_OK;
    }

private:
    CThreadRecordingSink() = default;
    ~CThreadRecordingSink() = default;

    void Record(const char *method)
    {
        const std::lock_guard<std::mutex> hold(lock);
        calls.push_back({method, GetCurrentThreadId()});
    }

    std::atomic<ULONG> references{1};
    mutable std::mutex lock;
    std::vector<Call> calls;
    std::vector<BYTE> bytes;
};
