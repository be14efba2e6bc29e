// A host sink for tests: an IWavWriterSink that records what the writer hands it (Open's
// name, the bytes of every Write, the Close calls) and can be told to fail a call. It lives
// on the test's stack and counts references without deleting itself; onClose runs inside
// Close, for tests that look at the writer from there.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

#include "WavWriterInterfaces.h"

class TestSink : public IWavWriterSink {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IWavWriterSink) {
            *ppv = static_cast<IWavWriterSink *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override
    {
        std::lock_guard<std::mutex> hold(lock);
        return static_cast<ULONG>(++references);
    }
    STDMETHODIMP_(ULONG) Release() override
    {
        std::lock_guard<std::mutex> hold(lock);
        return static_cast<ULONG>(--references);
    }

    STDMETHODIMP SetFormat(const WAVEFORMATEX *) override { return E_NOTIMPL; }
    STDMETHODIMP GetFormat(WAVEFORMATEX *) override { return E_NOTIMPL; }
    STDMETHODIMP Open(LONG, BSTR name) override
    {
        std::lock_guard<std::mutex> hold(lock);
        opened.push_back(name ? std::wstring(name) : std::wstring());
        return S_OK;
    }
    STDMETHODIMP Seek(LONGLONG, DWORD, LONGLONG *) override { return E_NOTIMPL; }
    STDMETHODIMP Tell(LONGLONG *) override { return E_NOTIMPL; }
    STDMETHODIMP Read(LONG, BYTE *, LONG *) override { return E_NOTIMPL; }
    STDMETHODIMP Flush() override { return E_NOTIMPL; }
    STDMETHODIMP Write(LONG count, const BYTE *data, LONG *done) override
    {
        std::lock_guard<std::mutex> hold(lock);
        bytes.insert(bytes.end(), data, data + count);
        *done = count;
        return S_OK;
    }
    STDMETHODIMP Close() override
    {
        if (onClose)
            onClose();
        std::lock_guard<std::mutex> hold(lock);
        ++closes;
        return closeResult;
    }

    std::vector<BYTE> Bytes()
    {
        std::lock_guard<std::mutex> hold(lock);
        return bytes;
    }
    int Closes()
    {
        std::lock_guard<std::mutex> hold(lock);
        return closes;
    }
    LONG References()
    {
        std::lock_guard<std::mutex> hold(lock);
        return references;
    }

    HRESULT closeResult = S_OK;
    std::function<void()> onClose;
    std::vector<std::wstring> opened;

private:
    std::mutex lock;
    LONG references = 0;
    std::vector<BYTE> bytes;
    int closes = 0;
};
