// Owners of media types as DirectShow hands them out: an AM_MEDIA_TYPE's contents (its format
// block in CoTaskMem memory and its pUnk reference), and a whole CoTaskMemAlloc'd AM_MEDIA_TYPE.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "owners/Owner.h"

// Gives back what the structure holds and leaves it holding nothing: the format block
// (CoTaskMemFree) and the pUnk reference.
inline void FreeMediaTypeContents(AM_MEDIA_TYPE &type)
{
    CoTaskMemFree(type.pbFormat);
    type.pbFormat = nullptr;
    type.cbFormat = 0;
    if (type.pUnk) {
        type.pUnk->Release();
        type.pUnk = nullptr;
    }
}

// A media type a call fills in (ConnectionMediaType): its contents are given back when the owner
// goes or receives another.
class CMediaTypeContents {
public:
    CMediaTypeContents() = default;
    ~CMediaTypeContents() { FreeMediaTypeContents(type); }
    CMediaTypeContents(const CMediaTypeContents &) = delete;
    CMediaTypeContents &operator=(const CMediaTypeContents &) = delete;

    const AM_MEDIA_TYPE &Get() const { return type; }

    // Gives back the contents held, and receives new ones through the returned out-pointer.
    AM_MEDIA_TYPE *Put()
    {
        FreeMediaTypeContents(type);
        type = AM_MEDIA_TYPE{};
        return &type;
    }

private:
    AM_MEDIA_TYPE type{};
};

// A whole media type in CoTaskMem memory, as IEnumMediaTypes::Next and IMediaSample::GetMediaType
// hand them out: its contents, then the structure.
struct MediaTypeCopyKind {
    using Type = AM_MEDIA_TYPE *;
    static Type Empty() { return nullptr; }
    static bool GiveBack(Type type)
    {
        FreeMediaTypeContents(*type);
        CoTaskMemFree(type);
        return true;
    }
};
using CMediaTypeCopy = COwner<MediaTypeCopyKind>;
