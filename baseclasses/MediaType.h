// Media types: CMediaType, an AM_MEDIA_TYPE that owns its format block, and the platform's
// free functions for media types handed across interfaces. Format blocks, and the media types
// that IEnumMediaTypes hands out, are CoTaskMemAlloc memory, as COM callers free them.
#pragma once

#include <windows.h>
#include <dshow.h>

class CMediaType : public AM_MEDIA_TYPE {
public:
    // No type: every GUID null, no format block, fixed-size samples of 1 byte.
    CMediaType();
    explicit CMediaType(const GUID *majorType);
    // Copies: a format block that cannot be copied leaves the copy without one and reports
    // E_OUTOFMEMORY through phr.
    CMediaType(const AM_MEDIA_TYPE &type, HRESULT *phr = nullptr);
    CMediaType(const CMediaType &type, HRESULT *phr = nullptr);
    ~CMediaType();

    // As the copies above, without a result: check IsValid or Set's result where it matters.
    CMediaType &operator=(const AM_MEDIA_TYPE &type);
    CMediaType &operator=(const CMediaType &type);
    // Same types, format blocks compared byte for byte.
    bool operator==(const CMediaType &other) const;
    bool operator!=(const CMediaType &other) const { return !(*this == other); }

    // Replaces this type by a copy of type; E_OUTOFMEMORY leaves it without a format block.
    HRESULT Set(const AM_MEDIA_TYPE &type);

    // A type whose major type is known.
    BOOL IsValid() const;
    // Lacks a major type or a format type: a pattern for Connect rather than a type.
    BOOL IsPartiallySpecified() const;
    // Agrees with every part that partial specifies (its non-null GUIDs and, with a format
    // type, the format block).
    BOOL MatchesPartial(const CMediaType *partial) const;

    const GUID *Type() const { return &majortype; }
    void SetType(const GUID *type) { majortype = *type; }
    const GUID *Subtype() const { return &subtype; }
    void SetSubtype(const GUID *type) { subtype = *type; }
    const GUID *FormatType() const { return &formattype; }
    void SetFormatType(const GUID *type) { formattype = *type; }

    BYTE *Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }
    // Copies length bytes into a new format block; FALSE without memory.
    BOOL SetFormat(const BYTE *format, ULONG length);
    // A format block of length bytes (kept when it has that size already); null without memory.
    BYTE *AllocFormatBuffer(ULONG length);
    // Frees the format block.
    void ResetFormatBuffer();

    // Sets the fields to "no type" (see the default constructor) without freeing anything:
    // for a structure that holds nothing, such as a caller's out-argument.
    void InitMediaType();
};

// Frees the format block and the pUnk reference of a type; the structure itself stays.
void WINAPI FreeMediaType(AM_MEDIA_TYPE &type);
// FreeMediaType, then the CoTaskMemAlloc structure itself; null is ignored.
void WINAPI DeleteMediaType(AM_MEDIA_TYPE *type);
// *target becomes a copy of *source with a format block of its own and a reference on pUnk.
// E_OUTOFMEMORY leaves *target without a format block and without pUnk. target holds nothing
// that needs freeing beforehand.
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE *target, const AM_MEDIA_TYPE *source);
// A CoTaskMemAlloc copy of *source, to be freed with DeleteMediaType; null without memory.
AM_MEDIA_TYPE *WINAPI CreateMediaType(const AM_MEDIA_TYPE *source);
