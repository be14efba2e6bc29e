#include "baseclasses/MediaType.h"

#include <cstring>

#include "owners/MediaTypeOwners.h"

CMediaType::CMediaType() : AM_MEDIA_TYPE() { InitMediaType(); }

CMediaType::CMediaType(const GUID *majorType) : CMediaType() { majortype = *majorType; }

CMediaType::CMediaType(const AM_MEDIA_TYPE &type, HRESULT *phr) : CMediaType()
{
    HRESULT hr = CopyMediaType(this, &type);
    if (FAILED(hr) && phr)
        *phr = hr;
}

// Needed beside the overload above: an implicit copy constructor would copy the pointers, and two
// destructors would free one block.
CMediaType::CMediaType(const CMediaType &type, HRESULT *phr)
    : CMediaType(static_cast<const AM_MEDIA_TYPE &>(type), phr)
{
}

CMediaType::~CMediaType() { FreeMediaType(*this); }

CMediaType &CMediaType::operator=(const AM_MEDIA_TYPE &type)
{
    Set(type);
    return *this;
}

CMediaType &CMediaType::operator=(const CMediaType &type)
{
    Set(type);
    return *this;
}

bool CMediaType::operator==(const CMediaType &other) const
{
    if (majortype != other.majortype || subtype != other.subtype ||
        formattype != other.formattype || cbFormat != other.cbFormat)
        return false;
    // The lengths are equal here. Zero length matches whatever the pointers are; otherwise a null
    // block matches only another null block.
    if (cbFormat == 0 || !pbFormat || !other.pbFormat)
        return pbFormat == other.pbFormat || cbFormat == 0;
    return std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0;
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE &type)
{
    // Freeing first would destroy the source when a type is set from itself.
    if (&type == this)
        return S_OK;
    FreeMediaType(*this);
    return CopyMediaType(this, &type);
}

BOOL CMediaType::IsValid() const { return majortype != GUID_NULL; }

BOOL CMediaType::IsPartiallySpecified() const
{
    return majortype == GUID_NULL || formattype == GUID_NULL;
}

BOOL CMediaType::MatchesPartial(const CMediaType *partial) const
{
    if (partial->majortype != GUID_NULL && majortype != partial->majortype)
        return FALSE;
    if (partial->subtype != GUID_NULL && subtype != partial->subtype)
        return FALSE;
    // Without a format type in the pattern its format block is ignored too, so a pattern holding
    // just a major type accepts every type of that major type.
    if (partial->formattype == GUID_NULL)
        return TRUE;
    return formattype == partial->formattype && cbFormat == partial->cbFormat &&
           (cbFormat == 0 || std::memcmp(pbFormat, partial->pbFormat, cbFormat) == 0);
}

BOOL CMediaType::SetFormat(const BYTE *format, ULONG length)
{
    BYTE *block = AllocFormatBuffer(length);
    // Null is a failure only for a non-zero length; for zero it means the block was dropped.
    if (!block && length)
        return FALSE;
    if (length)
        std::memcpy(block, format, length);
    return TRUE;
}

BYTE *CMediaType::AllocFormatBuffer(ULONG length)
{
    if (length == cbFormat && pbFormat)
        return pbFormat;
    if (length == 0) {
        ResetFormatBuffer();
        return nullptr;
    }
    auto *block = static_cast<BYTE *>(CoTaskMemAlloc(length));
    if (!block)
        return nullptr;
    // The old block goes only once the new one exists, so a failed allocation leaves the type as
    // it was.
    ResetFormatBuffer();
    pbFormat = block;
    cbFormat = length;
    return block;
}

void CMediaType::ResetFormatBuffer()
{
    CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

void CMediaType::InitMediaType()
{
    static_cast<AM_MEDIA_TYPE &>(*this) = AM_MEDIA_TYPE();
    lSampleSize = 1;
    bFixedSizeSamples = TRUE;
}

void WINAPI FreeMediaType(AM_MEDIA_TYPE &type) { FreeMediaTypeContents(type); }

void WINAPI DeleteMediaType(AM_MEDIA_TYPE *type)
{
    if (type)
        MediaTypeCopyKind::GiveBack(type);
}

HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE *target, const AM_MEDIA_TYPE *source)
{
    *target = *source;
    // The structure copy above brought over the source's pointer; it is cleared so that no exit
    // leaves two owners of one block.
    target->pbFormat = nullptr;
    target->cbFormat = 0;
    if (source->cbFormat && source->pbFormat) {
        auto *block = static_cast<BYTE *>(CoTaskMemAlloc(source->cbFormat));
        if (!block) {
            // No reference was added yet, so keeping pUnk would let a later FreeMediaType release
            // one that target never took.
            target->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(block, source->pbFormat, source->cbFormat);
        target->pbFormat = block;
        target->cbFormat = source->cbFormat;
    }
    if (target->pUnk)
        target->pUnk->AddRef();
    return S_OK;
}

AM_MEDIA_TYPE *WINAPI CreateMediaType(const AM_MEDIA_TYPE *source)
{
    auto *type = static_cast<AM_MEDIA_TYPE *>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!type)
        return nullptr;
    if (FAILED(CopyMediaType(type, source))) {
        CoTaskMemFree(type);
        return nullptr;
    }
    return type;
}
