// The standard memory allocator and its media samples. An allocator owns a fixed set of
// samples; GetBuffer hands a free one out (waiting for one unless AM_GBF_NOWAIT), and a
// sample whose last reference goes returns to its allocator's free list by itself.
//
// Lifetime: every sample that is out holds a reference on its allocator (through the
// allocator's controlling IUnknown), so the allocator lives until its last reference and its
// last outstanding sample are gone. Decommit while samples are out frees the memory only when
// the last of them comes back.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <windows.h>
#include <dshow.h>

#include "baseclasses/ComBase.h"
#include "owners/MediaTypeOwners.h"

class CBaseAllocator;

// One buffer of an allocator with the properties of a sample. Its reference count is its own:
// 1 when GetBuffer hands it out; at 0 it forgets its times, flags and media type and goes
// back to the allocator. A sample is used by one thread at a time (whoever holds it).
class CMediaSample : public IMediaSample {
public:
    // phr is set to E_POINTER without an allocator.
    CMediaSample(LPCTSTR name, CBaseAllocator *allocator, HRESULT *phr, LPBYTE buffer = nullptr,
                 LONG length = 0);
    virtual ~CMediaSample();
    CMediaSample(const CMediaSample &) = delete;
    CMediaSample &operator=(const CMediaSample &) = delete;

    // IUnknown: IMediaSample and IUnknown.
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IMediaSample
    STDMETHODIMP GetPointer(BYTE **ppBuffer) override;
    STDMETHODIMP_(LONG) GetSize() override;
    // S_OK with both times; VFW_S_NO_STOP_TIME with the start only (the stop becomes start + 1);
    // VFW_E_SAMPLE_TIME_NOT_SET without times.
    STDMETHODIMP GetTime(REFERENCE_TIME *pTimeStart, REFERENCE_TIME *pTimeEnd) override;
    // A null start clears both times; a null end sets the start only.
    STDMETHODIMP SetTime(REFERENCE_TIME *pTimeStart, REFERENCE_TIME *pTimeEnd) override;
    STDMETHODIMP IsSyncPoint() override;
    STDMETHODIMP SetSyncPoint(BOOL isSyncPoint) override;
    STDMETHODIMP IsPreroll() override;
    STDMETHODIMP SetPreroll(BOOL isPreroll) override;
    STDMETHODIMP_(LONG) GetActualDataLength() override;
    // VFW_E_BUFFER_OVERFLOW for a length beyond the buffer's size (or below 0).
    STDMETHODIMP SetActualDataLength(LONG length) override;
    // S_FALSE and null while the sample carries no type of its own; otherwise a copy to be
    // freed with DeleteMediaType.
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE **ppMediaType) override;
    // Attaches a copy of the type; null removes it.
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE *pMediaType) override;
    STDMETHODIMP IsDiscontinuity() override;
    STDMETHODIMP SetDiscontinuity(BOOL isDiscontinuity) override;
    // VFW_E_MEDIA_TIME_NOT_SET without media times.
    STDMETHODIMP GetMediaTime(LONGLONG *pTimeStart, LONGLONG *pTimeEnd) override;
    // A null start clears the media times; otherwise both are needed.
    STDMETHODIMP SetMediaTime(LONGLONG *pTimeStart, LONGLONG *pTimeEnd) override;

private:
    // The state a sample has when it comes from the allocator.
    void ForgetProperties();

    CBaseAllocator *const allocator;
    std::atomic<LONG> refCount{0};
    LPBYTE buffer;
    LONG size;
    LONG actualLength;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    LONGLONG mediaStart = 0;
    LONGLONG mediaStop = 0;
    bool timeValid = false;
    bool stopValid = false;
    bool mediaTimeValid = false;
    bool syncPoint = false;
    bool preroll = false;
    bool discontinuity = false;
    CMediaTypeCopy mediaType;
};

// An allocator's bookkeeping: the properties, the committed state, the samples and their free
// list, and the waiting in GetBuffer. A derived allocator makes the memory and the samples
// (Alloc) and frees the memory (Free).
class CBaseAllocator : public CUnknown, public IMemAllocator {
public:
    CBaseAllocator(LPCTSTR name, LPUNKNOWN owner, HRESULT *phr);

    // IUnknown: the owner's.
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    // IMemAllocator, then CUnknown's answer.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void **ppv) override;

    // IMemAllocator
    // Takes the request as it is: VFW_E_ALREADY_COMMITTED while committed,
    // VFW_E_BUFFERS_OUTSTANDING while samples are out.
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES *pRequest,
                               ALLOCATOR_PROPERTIES *pActual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES *pProps) override;
    // Makes the samples: VFW_E_SIZENOTSET without a positive count and size. Committing again
    // while a decommit waits for samples takes the samples back into use.
    STDMETHODIMP Commit() override;
    // Wakes every waiting GetBuffer with VFW_E_NOT_COMMITTED; the samples and their memory go
    // at once, or when the last outstanding sample comes back.
    STDMETHODIMP Decommit() override;
    // A free sample with one reference. Waits for one unless AM_GBF_NOWAIT (VFW_E_TIMEOUT);
    // VFW_E_NOT_COMMITTED when not committed. The times are not used.
    STDMETHODIMP GetBuffer(IMediaSample **ppBuffer, REFERENCE_TIME *pStartTime,
                           REFERENCE_TIME *pEndTime, DWORD flags) override;
    // Called by a sample whose last reference goes: puts it back on the free list.
    // E_INVALIDARG for a sample that is not one of ours out of the allocator.
    STDMETHODIMP ReleaseBuffer(IMediaSample *pBuffer) override;

protected:
    // With the lock held and no samples: makes the memory and m_samples for m_props.
    virtual HRESULT Alloc() = 0;
    // With the lock held, after the samples are deleted: frees their memory.
    virtual void Free() = 0;

    // Guards everything below and the derived allocator's memory.
    std::mutex m_lock;
    ALLOCATOR_PROPERTIES m_props{};
    std::vector<std::unique_ptr<CMediaSample>> m_samples;

private:
    bool AllSamplesFree() const { return m_free.size() == m_samples.size(); }
    // Deletes the samples, then Free.
    void FreeSamples();

    std::condition_variable m_wake; // a sample came back, or the allocator was decommitted
    std::vector<CMediaSample *> m_free;
    bool m_committed = false;
    // Decommitted with samples out: Free waits for the last of them.
    bool m_decommitPending = false;
};

// The standard allocator: all buffers in one block of whole pages from the system
// (VirtualAlloc, as the platform's own allocator takes them), so that the first buffer starts
// on a page when there is no prefix, and so does every buffer whose size is a whole number of
// pages, whatever alignment was asked for. Each buffer starts on the requested alignment with
// its prefix in front of it; the size is rounded up so that the prefix and the buffer fill a
// whole number of alignment units.
class CMemAllocator : public CBaseAllocator {
public:
    CMemAllocator(LPCTSTR name, LPUNKNOWN owner, HRESULT *phr);

    // VFW_E_BADALIGN unless the alignment is a power of 2; then CBaseAllocator's rules.
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES *pRequest,
                               ALLOCATOR_PROPERTIES *pActual) override;

protected:
    HRESULT Alloc() override;
    void Free() override;

private:
    struct PageRelease {
        void operator()(BYTE *block) const { VirtualFree(block, 0, MEM_RELEASE); }
    };
    std::unique_ptr<BYTE, PageRelease> m_block;
};

// A new standard memory allocator, not aggregated, with one reference.
HRESULT CreateMemoryAllocator(IMemAllocator **allocator);
