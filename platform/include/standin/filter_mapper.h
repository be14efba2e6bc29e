// The filter mapper: the registration structures of DirectShow filters and the two mapper
// interfaces, IFilterMapper2 and the older IFilterMapper, with their class identifiers. The
// stand-in's mapper keeps what is registered in the process (see filter_mapper_state.h).
#pragma once

#include "com.h"

// Only ever handed around by pointer.
typedef struct IMoniker IMoniker;
typedef struct IEnumMoniker IEnumMoniker;
typedef struct IEnumRegFilters IEnumRegFilters;
// The mapper's interfaces: C++ classes, in C only a pointer's type.
typedef struct IFilterMapper IFilterMapper;
typedef struct IFilterMapper2 IFilterMapper2;

// A media type a pin takes; GUID_NULL stands for any.
typedef struct REGPINTYPES {
    const CLSID *clsMajorType;
    const CLSID *clsMinorType;
} REGPINTYPES;

// One pin of a filter's registration.
typedef struct REGFILTERPINS {
    LPWSTR strName;
    BOOL bRendered;
    BOOL bOutput;
    BOOL bZero;
    BOOL bMany;
    const CLSID *clsConnectsToFilter;
    const WCHAR *strConnectsToPin;
    UINT nMediaTypes;
    const REGPINTYPES *lpMediaType;
} REGFILTERPINS;

// A medium of a pin, for the mapper's matching.
typedef struct REGPINMEDIUM {
    CLSID clsMedium;
    DWORD dw1;
    DWORD dw2;
} REGPINMEDIUM;

// A filter's registration for IFilterMapper2. The stand-in's mapper takes version 1, whose
// pins are REGFILTERPINS.
typedef struct REGFILTER2 {
    DWORD dwVersion;
    DWORD dwMerit;
    ULONG cPins;
    const REGFILTERPINS *rgPins;
} REGFILTER2;

#ifdef __cplusplus
struct IFilterMapper : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE RegisterFilter(CLSID clsid, LPCWSTR Name, DWORD dwMerit) = 0;
    virtual HRESULT STDMETHODCALLTYPE RegisterFilterInstance(CLSID clsid, LPCWSTR Name, CLSID *MRId) = 0;
    virtual HRESULT STDMETHODCALLTYPE RegisterPin(CLSID Filter, LPCWSTR Name, BOOL bRendered, BOOL bOutput,
                                                  BOOL bZero, BOOL bMany, CLSID ConnectsToFilter,
                                                  LPCWSTR ConnectsToPin) = 0;
    virtual HRESULT STDMETHODCALLTYPE RegisterPinType(CLSID clsFilter, LPCWSTR strName, CLSID clsMajorType,
                                                      CLSID clsSubType) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnregisterFilter(CLSID Filter) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnregisterFilterInstance(CLSID MRId) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnregisterPin(CLSID Filter, LPCWSTR Name) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumMatchingFilters(IEnumRegFilters **ppEnum, DWORD dwMerit,
                                                          BOOL bInputNeeded, CLSID clsInMaj, CLSID clsInSub,
                                                          BOOL bRender, BOOL bOututNeeded, CLSID clsOutMaj,
                                                          CLSID clsOutSub) = 0;
};

struct IFilterMapper2 : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateCategory(REFCLSID clsidCategory, DWORD dwCategoryMerit,
                                                     LPCWSTR Description) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnregisterFilter(const CLSID *pclsidCategory, LPCOLESTR szInstance,
                                                       REFCLSID Filter) = 0;
    virtual HRESULT STDMETHODCALLTYPE RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name, IMoniker **ppMoniker,
                                                     const CLSID *pclsidCategory, LPCOLESTR szInstance,
                                                     const REGFILTER2 *prf2) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumMatchingFilters(IEnumMoniker **ppEnum, DWORD dwFlags, BOOL bExactMatch,
                                                          DWORD dwMerit, BOOL bInputNeeded, DWORD cInputTypes,
                                                          const GUID *pInputTypes, const REGPINMEDIUM *pMedIn,
                                                          const CLSID *pPinCategoryIn, BOOL bRender,
                                                          BOOL bOutputNeeded, DWORD cOutputTypes,
                                                          const GUID *pOutputTypes, const REGPINMEDIUM *pMedOut,
                                                          const CLSID *pPinCategoryOut) = 0;
};

#endif

EXTERN_C const CLSID CLSID_FilterMapper;
EXTERN_C const CLSID CLSID_FilterMapper2;
EXTERN_C const IID IID_IFilterMapper;
EXTERN_C const IID IID_IFilterMapper2;
