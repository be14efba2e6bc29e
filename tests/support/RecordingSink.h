// A host sink for tests: an IWavWriterSink that records every call the writer makes on it and
// answers with the results it is told.
//
// It records each Open (mode, name, whether the name is a real BSTR), the count and bytes of
// each Write (the bytes only of a Write it lets succeed), whether every Write found its
// out-variable at 0, the Close calls, and the calls of the methods the writer never makes. It
// can be told Open's, Write's and Close's results, and functions that run inside Write (before
// it records anything, so a Write held there has not reached the sink yet) and inside Close;
// both run outside the sink's lock, so they may call into the writer or wait
// (TestGate.h). Write sets its out-variable to -1: the writer must not rely on it.
//
// References: the sink starts with one, the test's own, as a COM object comes to its creator;
// it lives on the test's stack and never deletes itself. References() == 1 says that the
// writer let go of every reference it took; more is what the writer still holds, less a
// Release too many.
//
// The writer calls it from its streaming thread while the test reads it or changes its
// results from another, so everything is behind one lock; the accessors return copies.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "WavWriterInterfaces.h"

class CRecordingSink : public IWavWriterSink {
public:
    struct OpenCall {
        LONG mode;
        std::wstring name;
        bool nameIsBstr; // SysStringLen agrees with the characters
    };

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
        const std::lock_guard<std::mutex> hold(lock);
        return static_cast<ULONG>(++references);
    }
    STDMETHODIMP_(ULONG) Release() override
    {
        const std::lock_guard<std::mutex> hold(lock);
        return static_cast<ULONG>(--references);
    }

    STDMETHODIMP SetFormat(const WAVEFORMATEX *) override { return Other(); }
    STDMETHODIMP GetFormat(WAVEFORMATEX *) override { return Other(); }
    STDMETHODIMP Open(LONG mode, BSTR name) override
    {
        const std::wstring text = name ? std::wstring(name) : std::wstring();
        const std::lock_guard<std::mutex> hold(lock);
        opens.push_back({mode, text, name && SysStringLen(name) == text.size()});
        return openResult;
    }
    STDMETHODIMP Seek(LONGLONG, DWORD, LONGLONG *) override { return Other(); }
    STDMETHODIMP Tell(LONGLONG *) override { return Other(); }
    STDMETHODIMP Read(LONG, BYTE *, LONG *) override { return Other(); }
    STDMETHODIMP Flush() override { return Other(); }
    STDMETHODIMP Write(LONG count, const BYTE *data, LONG *done) override
    {
        Run(onWrite);
        const std::lock_guard<std::mutex> hold(lock);
        donePresetToZero = donePresetToZero && *done == 0;
        *done = -1;
        writeCounts.push_back(count);
        if (SUCCEEDED(writeResult))
            bytes.insert(bytes.end(), data, data + count);
        return writeResult;
    }
    STDMETHODIMP Close() override
    {
        Run(onClose);
        const std::lock_guard<std::mutex> hold(lock);
        ++closes;
        return closeResult;
    }

    // What it answers from now on.
    void SetOpenResult(HRESULT result)
    {
        const std::lock_guard<std::mutex> hold(lock);
        openResult = result;
    }
    void SetWriteResult(HRESULT result)
    {
        const std::lock_guard<std::mutex> hold(lock);
        writeResult = result;
    }
    void SetCloseResult(HRESULT result)
    {
        const std::lock_guard<std::mutex> hold(lock);
        closeResult = result;
    }
    void SetOnWrite(std::function<void()> run)
    {
        const std::lock_guard<std::mutex> hold(lock);
        onWrite = std::move(run);
    }
    void SetOnClose(std::function<void()> run)
    {
        const std::lock_guard<std::mutex> hold(lock);
        onClose = std::move(run);
    }

    // What it has seen so far.
    std::vector<OpenCall> Opens() const
    {
        const std::lock_guard<std::mutex> hold(lock);
        return opens;
    }
    // Every byte of every Write it let succeed, in order, from the `from`th on.
    std::vector<BYTE> Bytes(size_t from = 0) const
    {
        const std::lock_guard<std::mutex> hold(lock);
        return std::vector<BYTE>(bytes.begin() + std::min(from, bytes.size()), bytes.end());
    }
    std::vector<LONG> WriteCounts() const
    {
        const std::lock_guard<std::mutex> hold(lock);
        return writeCounts;
    }
    bool DonePresetToZero() const
    {
        const std::lock_guard<std::mutex> hold(lock);
        return donePresetToZero;
    }
    int Closes() const
    {
        const std::lock_guard<std::mutex> hold(lock);
        return closes;
    }
    int OtherCalls() const
    {
        const std::lock_guard<std::mutex> hold(lock);
        return otherCalls;
    }
    LONG References() const
    {
        const std::lock_guard<std::mutex> hold(lock);
        return references;
    }

private:
    // Runs the function a call was given, outside the lock.
    void Run(const std::function<void()> &given)
    {
        std::function<void()> run;
        {
            const std::lock_guard<std::mutex> hold(lock);
            run = given;
        }
        if (run)
            run();
    }
    HRESULT Other()
    {
        const std::lock_guard<std::mutex> hold(lock);
        ++otherCalls;
        return E_NOTIMPL;
    }

    mutable std::mutex lock;
    LONG references = 1;
    HRESULT openResult = S_OK;
    HRESULT writeResult = S_OK;
    HRESULT closeResult = S_OK;
    std::function<void()> onWrite;
    std::function<void()> onClose;
    std::vector<OpenCall> opens;
    std::vector<BYTE> bytes;
    std::vector<LONG> writeCounts;
    bool donePresetToZero = true;
    int closes = 0;
    int otherCalls = 0;
};
