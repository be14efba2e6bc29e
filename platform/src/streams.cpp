// A stream on memory, as CreateStreamOnHGlobal makes one: bytes that grow as they are written,
// a seek pointer per stream object, the bytes shared with its clones.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

// The memory's size and positions are 64-bit on the platform; here they must fit in memory.
constexpr ULONGLONG kLargestSize = std::numeric_limits<size_t>::max() / 2;

// Each object has its own reference count and position, while the byte vector is held through a
// shared_ptr that clones copy. A Write or SetSize on one stream therefore shows in its clones, but
// a Seek does not, and the vector lives until the last stream holding it is deleted. A position
// may lie past the end of the bytes: Read then yields nothing and Write fills the gap.
class MemoryStream final : public IStream {
public:
    explicit MemoryStream(std::shared_ptr<std::vector<BYTE>> bytes, ULONGLONG position = 0)
        : bytes(std::move(bytes)), position(position)
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppv) override
    {
        if (!ppv)
            return E_POINTER;
        // One pointer serves all three ids because IStream derives from ISequentialStream, which
        // derives from IUnknown.
        if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
            *ppv = static_cast<IStream *>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the member must not be read again once the object
        // may be gone.
        const ULONG left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    // Up to cb bytes from the seek pointer; fewer (S_OK) at the end.
    HRESULT STDMETHODCALLTYPE Read(void *pv, ULONG cb, ULONG *pcbRead) override
    {
        if (!pv)
            return STG_E_INVALIDPOINTER;
        const ULONGLONG size = bytes->size();
        // With 10 bytes, position 8 and cb 5, count is 2; at position 12 it is 0. Testing the
        // position first keeps the unsigned size - position from wrapping.
        const ULONG count = position >= size ? 0 : static_cast<ULONG>(std::min<ULONGLONG>(cb, size - position));
        if (count > 0)
            std::memcpy(pv, bytes->data() + position, count);
        position += count;
        if (pcbRead)
            *pcbRead = count;
        return S_OK;
    }

    // cb bytes at the seek pointer, the memory grown (with zeros up to a pointer past its end).
    HRESULT STDMETHODCALLTYPE Write(const void *pv, ULONG cb, ULONG *pcbWritten) override
    {
        if (!pv)
            return STG_E_INVALIDPOINTER;
        if (pcbWritten)
            *pcbWritten = 0;
        // A write of no bytes ends here, so it does not extend the memory even when the position
        // is past the end.
        if (cb == 0)
            return S_OK;
        const ULONGLONG end = position + cb;
        if (end > kLargestSize)
            return E_OUTOFMEMORY;
        // With 4 bytes, position 6 and cb 3, end is 9 and bytes 4 and 5 become zero. An overwrite
        // inside the data keeps the size, and a failed growth leaves the position where it was.
        if (end > bytes->size() && FAILED(Resize(end)))
            return E_OUTOFMEMORY;
        std::memcpy(bytes->data() + position, pv, cb);
        position = end;
        if (pcbWritten)
            *pcbWritten = cb;
        return S_OK;
    }

    // Moving past the end is accepted and allocates nothing; growth waits for the next Write. A
    // refused move leaves the position unchanged.
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER *newPosition) override
    {
        LONGLONG base = 0;
        switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(position); break;
        case STREAM_SEEK_END: base = static_cast<LONGLONG>(bytes->size()); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        if ((move.QuadPart < 0 && base + move.QuadPart < 0) ||
            (move.QuadPart > 0 && static_cast<ULONGLONG>(base + move.QuadPart) > kLargestSize))
            return STG_E_INVALIDFUNCTION;
        position = static_cast<ULONGLONG>(base + move.QuadPart);
        if (newPosition)
            newPosition->QuadPart = position;
        return S_OK;
    }

    // The position stays put, so shrinking can leave this stream or a clone past the new end.
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override
    {
        return size.QuadPart > kLargestSize ? E_OUTOFMEMORY : Resize(size.QuadPart);
    }

    // Through the other stream's Write, in pieces; the counts are those that passed.
    HRESULT STDMETHODCALLTYPE CopyTo(IStream *other, ULARGE_INTEGER cb, ULARGE_INTEGER *pcbRead,
                                     ULARGE_INTEGER *pcbWritten) override
    {
        if (!other)
            return STG_E_INVALIDPOINTER;
        const ULONGLONG size = bytes->size();
        ULONGLONG left = position >= size ? 0 : std::min<ULONGLONG>(cb.QuadPart, size - position);
        ULONGLONG read = 0;
        ULONGLONG written = 0;
        HRESULT hr = S_OK;
        while (left > 0 && SUCCEEDED(hr)) {
            // Pieces are at most 1 MiB: 2.5 MiB goes out as 1, 1 and 0.5.
            const ULONG piece = static_cast<ULONG>(std::min<ULONGLONG>(left, 1 << 20));
            // Zeroed for each piece, so a Write that fails without setting its count adds nothing
            // to the total.
            ULONG done = 0;
            hr = other->Write(bytes->data() + position, piece, &done);
            position += piece;
            read += piece;
            written += done;
            left -= piece;
        }
        if (pcbRead)
            pcbRead->QuadPart = read;
        if (pcbWritten)
            pcbWritten->QuadPart = written;
        return hr;
    }

    // Writes change the shared bytes at once, so there is nothing held back to commit.
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

    // A stream without a name: its type and size.
    HRESULT STDMETHODCALLTYPE Stat(STATSTG *stat, DWORD) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = bytes->size();
        return S_OK;
    }

    // The clone starts at this stream's current position and moves independently from then on.
    HRESULT STDMETHODCALLTYPE Clone(IStream **clone) override
    {
        if (!clone)
            return STG_E_INVALIDPOINTER;
        *clone = new (std::nothrow) MemoryStream(bytes, position);
        return *clone ? S_OK : E_OUTOFMEMORY;
    }

private:
    // Private, so that outside code must end a stream through Release.
    ~MemoryStream() = default;

    HRESULT Resize(ULONGLONG size)
    {
        // The allocation failure is turned into an HRESULT here so that the exception does not
        // leave a COM method.
        try {
            bytes->resize(static_cast<size_t>(size));
        } catch (const std::bad_alloc &) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    // Starts at one, the creator's reference, which is why Clone and CreateStreamOnHGlobal hand
    // out new objects without AddRef.
    std::atomic<ULONG> references{1};
    const std::shared_ptr<std::vector<BYTE>> bytes;
    ULONGLONG position;
};

} // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL, LPSTREAM *stream)
{
    if (!stream)
        return E_INVALIDARG;
    *stream = nullptr;
    // Only a null handle is accepted, since the bytes live in a vector of the stream's own.
    if (hGlobal)
        return E_INVALIDARG;
    auto bytes = std::make_shared<std::vector<BYTE>>();
    *stream = new (std::nothrow) MemoryStream(std::move(bytes));
    return *stream ? S_OK : E_OUTOFMEMORY;
}
