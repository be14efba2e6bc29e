#include "baseclasses/MemAllocator.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include "baseclasses/MediaType.h"

// ---------------------------------------------------------------------------------------------
// CMediaSample

CMediaSample::CMediaSample(LPCTSTR, CBaseAllocator *allocator, HRESULT *phr, LPBYTE buffer,
                           LONG length)
    : allocator(allocator), buffer(buffer), size(length), actualLength(length)
{
    if (!allocator && phr)
        *phr = E_POINTER;
}

CMediaSample::~CMediaSample() = default;

STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IMediaSample || riid == IID_IUnknown)
        return GetInterface(static_cast<IMediaSample *>(this), ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMediaSample::AddRef()
{
    return static_cast<ULONG>(refCount.fetch_add(1) + 1);
}

STDMETHODIMP_(ULONG) CMediaSample::Release()
{
    LONG count = refCount.fetch_sub(1) - 1;
    if (count == 0) {
        // Done before the sample goes back, since from then on another GetBuffer may give it to a
        // new user, who must not see the old times, flags or type.
        ForgetProperties();
        // The allocator may delete this sample, and itself, before the call returns.
        allocator->ReleaseBuffer(this);
    }
    return static_cast<ULONG>(count);
}

void CMediaSample::ForgetProperties()
{
    actualLength = size;
    timeValid = stopValid = mediaTimeValid = false;
    syncPoint = preroll = discontinuity = false;
    mediaType.Reset();
}

STDMETHODIMP CMediaSample::GetPointer(BYTE **ppBuffer)
{
    if (!ppBuffer)
        return E_POINTER;
    *ppBuffer = buffer;
    return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetSize() { return size; }

STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME *pTimeStart, REFERENCE_TIME *pTimeEnd)
{
    if (!pTimeStart || !pTimeEnd)
        return E_POINTER;
    if (!timeValid)
        return VFW_E_SAMPLE_TIME_NOT_SET;
    *pTimeStart = start;
    // Without a stop time the end is made one unit after the start: a start of 400000 gives an end
    // of 400001 with VFW_S_NO_STOP_TIME, a success code.
    if (!stopValid) {
        *pTimeEnd = start + 1;
        return VFW_S_NO_STOP_TIME;
    }
    *pTimeEnd = stop;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME *pTimeStart, REFERENCE_TIME *pTimeEnd)
{
    timeValid = pTimeStart != nullptr;
    // A stop time counts only together with a start; a null start clears both.
    stopValid = timeValid && pTimeEnd;
    if (timeValid)
        start = *pTimeStart;
    if (stopValid)
        stop = *pTimeEnd;
    return S_OK;
}

STDMETHODIMP CMediaSample::IsSyncPoint() { return syncPoint ? S_OK : S_FALSE; }

STDMETHODIMP CMediaSample::SetSyncPoint(BOOL isSyncPoint)
{
    syncPoint = isSyncPoint != FALSE;
    return S_OK;
}

STDMETHODIMP CMediaSample::IsPreroll() { return preroll ? S_OK : S_FALSE; }

STDMETHODIMP CMediaSample::SetPreroll(BOOL isPreroll)
{
    preroll = isPreroll != FALSE;
    return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetActualDataLength() { return actualLength; }

STDMETHODIMP CMediaSample::SetActualDataLength(LONG length)
{
    if (length < 0 || length > size)
        return VFW_E_BUFFER_OVERFLOW;
    actualLength = length;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE **ppMediaType)
{
    if (!ppMediaType)
        return E_POINTER;
    *ppMediaType = nullptr;
    if (!mediaType)
        return S_FALSE;
    *ppMediaType = CreateMediaType(mediaType.Get());
    return *ppMediaType ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE *pMediaType)
{
    CMediaTypeCopy copy;
    if (pMediaType) {
        copy.Attach(CreateMediaType(pMediaType));
        if (!copy)
            return E_OUTOFMEMORY;
    }
    mediaType = std::move(copy);
    return S_OK;
}

STDMETHODIMP CMediaSample::IsDiscontinuity() { return discontinuity ? S_OK : S_FALSE; }

STDMETHODIMP CMediaSample::SetDiscontinuity(BOOL isDiscontinuity)
{
    discontinuity = isDiscontinuity != FALSE;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG *pTimeStart, LONGLONG *pTimeEnd)
{
    if (!pTimeStart || !pTimeEnd)
        return E_POINTER;
    if (!mediaTimeValid)
        return VFW_E_MEDIA_TIME_NOT_SET;
    *pTimeStart = mediaStart;
    *pTimeEnd = mediaStop;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG *pTimeStart, LONGLONG *pTimeEnd)
{
    if (!pTimeStart) {
        mediaTimeValid = false;
        return S_OK;
    }
    if (!pTimeEnd)
        return E_POINTER;
    mediaStart = *pTimeStart;
    mediaStop = *pTimeEnd;
    mediaTimeValid = true;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CBaseAllocator

CBaseAllocator::CBaseAllocator(LPCTSTR name, LPUNKNOWN owner, HRESULT *) : CUnknown(name, owner) {}

STDMETHODIMP CBaseAllocator::QueryInterface(REFIID riid, void **ppv)
{
    // An aggregated allocator answers through its outer object, so these three go to the owner,
    // while NonDelegatingQueryInterface answers for the allocator itself.
    return GetOwner()->QueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CBaseAllocator::AddRef() { return GetOwner()->AddRef(); }

STDMETHODIMP_(ULONG) CBaseAllocator::Release() { return GetOwner()->Release(); }

STDMETHODIMP CBaseAllocator::NonDelegatingQueryInterface(REFIID riid, void **ppv)
{
    if (riid == IID_IMemAllocator)
        return GetInterface(static_cast<IMemAllocator *>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES *pRequest,
                                           ALLOCATOR_PROPERTIES *pActual)
{
    if (!pRequest || !pActual)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_committed)
        return VFW_E_ALREADY_COMMITTED;
    // Samples still out after a Decommit were laid out by the old properties, so these may not
    // change until all are back.
    if (!AllSamplesFree())
        return VFW_E_BUFFERS_OUTSTANDING;
    m_props = *pRequest;
    *pActual = m_props;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES *pProps)
{
    if (!pProps)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_lock);
    *pProps = m_props;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::Commit()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_committed)
        return S_OK;
    // The properties cannot have changed meanwhile, as SetProperties refuses while samples are
    // out, so Alloc is not needed.
    if (m_decommitPending) {
        // The samples still exist: they serve the new commitment.
        m_decommitPending = false;
        m_committed = true;
        return S_OK;
    }
    if (m_props.cBuffers <= 0 || m_props.cbBuffer <= 0 || m_props.cbPrefix < 0)
        return VFW_E_SIZENOTSET;
    HRESULT hr = Alloc();
    if (SUCCEEDED(hr)) {
        try {
            // Reserved now, so that a sample's way back never allocates.
            m_free.reserve(m_samples.size());
        } catch (const std::bad_alloc &) {
            hr = E_OUTOFMEMORY;
        }
    }
    // Alloc may stop halfway, so the samples made so far and the memory are both dropped, leaving
    // the allocator empty and uncommitted.
    if (FAILED(hr)) {
        FreeSamples();
        return hr;
    }
    for (const auto &sample : m_samples)
        m_free.push_back(sample.get());
    m_committed = true;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::Decommit()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_committed)
        return S_OK;
    m_committed = false;
    // With samples still out their memory must stay; the ReleaseBuffer call that brings the last
    // one back frees it.
    if (AllSamplesFree())
        FreeSamples();
    else
        m_decommitPending = true;
    // Threads waiting in GetBuffer must wake to see the commit flag gone and return
    // VFW_E_NOT_COMMITTED; otherwise they would go on waiting after a stop.
    m_wake.notify_all();
    return S_OK;
}

void CBaseAllocator::FreeSamples()
{
    // The free list points to objects in m_samples, and those point into the memory that Free
    // gives up, so they go in this order.
    m_free.clear();
    m_samples.clear();
    Free();
}

STDMETHODIMP CBaseAllocator::GetBuffer(IMediaSample **ppBuffer, REFERENCE_TIME *, REFERENCE_TIME *,
                                       DWORD flags)
{
    if (!ppBuffer)
        return E_POINTER;
    *ppBuffer = nullptr;
    CMediaSample *sample = nullptr;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The conditions are tested again after each wake: another thread may have taken the
        // buffer, or a Decommit may have come in between.
        for (;;) {
            if (!m_committed)
                return VFW_E_NOT_COMMITTED;
            if (!m_free.empty())
                break;
            if (flags & AM_GBF_NOWAIT)
                return VFW_E_TIMEOUT;
            m_wake.wait(lock);
        }
        sample = m_free.back();
        m_free.pop_back();
        sample->AddRef();
    }
    // Released by ReleaseBuffer when the sample comes back.
    AddRef();
    *ppBuffer = sample;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::ReleaseBuffer(IMediaSample *pBuffer)
{
    if (!pBuffer)
        return E_POINTER;
    {
        // The lock ends with this block, before the closing Release, which may destroy the
        // allocator and the mutex with it.
        std::lock_guard<std::mutex> lock(m_lock);
        // Accepts only a sample of this allocator that is not free already; a second entry in the
        // free list would hand one buffer to two users.
        auto ours = std::find_if(m_samples.begin(), m_samples.end(), [pBuffer](const auto &sample) {
            return static_cast<IMediaSample *>(sample.get()) == pBuffer;
        });
        if (ours == m_samples.end() ||
            std::find(m_free.begin(), m_free.end(), ours->get()) != m_free.end())
            return E_INVALIDARG;
        m_free.push_back(ours->get());
        if (m_decommitPending && AllSamplesFree()) {
            m_decommitPending = false;
            FreeSamples();
        }
        m_wake.notify_one();
    }
    // The reference GetBuffer added; it may be the allocator's last.
    Release();
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// CMemAllocator

namespace {

// A power of two shares no set bit with the number below it: 16 & 15 is 0, but 12 & 11 is 8.
bool IsPowerOfTwo(LONG value) { return value > 0 && (value & (value - 1)) == 0; }

// The distance from one buffer to the next: prefix and buffer rounded up to the alignment.
LONGLONG Stride(const ALLOCATOR_PROPERTIES &props)
{
    // LONGLONG keeps the sum of two LONGs from overflowing. With prefix 4, buffer 1000 and
    // alignment 16, 1004 + 15 = 1019, which holds 16 63 times, so the stride is 1008.
    LONGLONG bytes = LONGLONG{props.cbPrefix} + props.cbBuffer;
    return (bytes + props.cbAlign - 1) / props.cbAlign * props.cbAlign;
}

} // namespace

CMemAllocator::CMemAllocator(LPCTSTR name, LPUNKNOWN owner, HRESULT *phr)
    : CBaseAllocator(name, owner, phr)
{
}

STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES *pRequest,
                                          ALLOCATOR_PROPERTIES *pActual)
{
    if (!pRequest || !pActual)
        return E_POINTER;
    // Checked before Stride, which divides by the alignment; zero and negative values fail here.
    if (!IsPowerOfTwo(pRequest->cbAlign))
        return VFW_E_BADALIGN;
    ALLOCATOR_PROPERTIES rounded = *pRequest;
    // A buffer size of zero or less, or a negative prefix, is stored as given, and Commit later
    // refuses it with VFW_E_SIZENOTSET.
    if (rounded.cbBuffer > 0 && rounded.cbPrefix >= 0) {
        // The buffer grows to fill the whole stride: prefix 4, buffer 1000 and alignment 16 give
        // 1008 - 4 = 1004, which pActual then reports.
        LONGLONG buffer = Stride(rounded) - rounded.cbPrefix;
        if (buffer > LONG_MAX)
            return E_INVALIDARG;
        rounded.cbBuffer = static_cast<LONG>(buffer);
    }
    return CBaseAllocator::SetProperties(&rounded, pActual);
}

HRESULT CMemAllocator::Alloc()
{
    const LONGLONG stride = Stride(m_props);
    // Room to move the first buffer onto the alignment, with its prefix in front of it (the
    // block starts on a page: without a prefix the first buffer is its first byte).
    const auto bytes = static_cast<unsigned long long>(m_props.cbAlign - 1) + m_props.cbPrefix +
                       static_cast<unsigned long long>(stride) * m_props.cBuffers;
    // In a 32-bit process the 64-bit total can exceed what SIZE_T holds, and the cast below would
    // cut it short.
    if (bytes > SIZE_MAX)
        return E_OUTOFMEMORY;
    m_block.reset(static_cast<BYTE *>(
        VirtualAlloc(nullptr, static_cast<SIZE_T>(bytes), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)));
    if (!m_block)
        return E_OUTOFMEMORY;
    // It is the address after the prefix that gets aligned. With prefix 4 and alignment 16, a
    // block on a page boundary gives a misalignment of 4, so 12 is added and the first buffer
    // starts at byte 16, its prefix in bytes 12 to 15.
    const auto start = reinterpret_cast<std::uintptr_t>(m_block.get()) + m_props.cbPrefix;
    const std::uintptr_t misalignment = start % static_cast<std::uintptr_t>(m_props.cbAlign);
    BYTE *first =
        m_block.get() + m_props.cbPrefix + (misalignment ? m_props.cbAlign - misalignment : 0);
    try {
        // With the room reserved, the push_back calls below do not allocate and so cannot throw
        // out of this method.
        m_samples.reserve(static_cast<size_t>(m_props.cBuffers));
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
    for (LONG i = 0; i < m_props.cBuffers; ++i) {
        HRESULT hr = S_OK;
        std::unique_ptr<CMediaSample> sample(new (std::nothrow) CMediaSample(
            nullptr, this, &hr, first + i * stride, m_props.cbBuffer));
        if (!sample)
            return E_OUTOFMEMORY;
        m_samples.push_back(std::move(sample));
    }
    return S_OK;
}

void CMemAllocator::Free() { m_block.reset(); }

HRESULT CreateMemoryAllocator(IMemAllocator **allocator)
{
    if (!allocator)
        return E_POINTER;
    *allocator = nullptr;
    HRESULT hr = S_OK;
    auto *created = new (std::nothrow) CMemAllocator(nullptr, nullptr, &hr);
    if (!created)
        return E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete created;
        return hr;
    }
    // This query adds the reference that the caller receives and must release.
    return created->NonDelegatingQueryInterface(IID_IMemAllocator,
                                                reinterpret_cast<void **>(allocator));
}
