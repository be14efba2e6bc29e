/* The type library in the module against the C declarations of the public header: every
 * interface of the header is in the library under the header's identifier, with the same
 * number of methods, each at the place in the table of functions that the header's C vtable
 * gives it, and derived from the interface the header derives it from. Usage: typelib_matches_header MODULE   (exit status 0 when all match) */
#define COBJMACROS
#define INITGUID
#include <windows.h>
#include <dshow.h>
#include <stddef.h>
#include <stdio.h>
#include <wchar.h>

#include "WavWriterInterfaces.h"

/* Loads the type library out of a module and holds it against tables built from the header's C
   vtables. A table pairs a method's name with its byte offset, and the interfaces array ties each
   table to the identifier and the base of its interface. The main function hands every entry to
   Compare, which looks the interface up by identifier, asks DerivesFrom about its base and then
   matches name and offset together. Mismatches are added up over all interfaces instead of ending
   the run at the first, and the exit status depends only on whether the sum is zero. */
typedef struct Method {
    const WCHAR *name;
    size_t offset; /* in the header's C vtable */
} Method;

/* What the library must say about one interface. The identifiers are held by address because C
   accepts the address of an object in a static initializer, but not a copy of its value. */
typedef struct Interface {
    const char *name;
    const IID *iid;
    const Method *methods;
    /* Entries in methods, which leaves out inherited methods. It is compared with the library's
       own count, so a method added to an interface needs a row in its table too. */
    UINT count;
    const IID *base;
} Interface;

/* Offsets are in bytes and include the inherited slots. The first method after IUnknown's three is
   at 3 * 8 = 24 in a 64-bit build and at 3 * 4 = 12 in a 32-bit one, so offsetof keeps the table
   right for both. */
static const Method controlMethods[] = {
    {L"Finish", offsetof(IWavWriterControlVtbl, Finish)},
    {L"GetPosition", offsetof(IWavWriterControlVtbl, GetPosition)},
};
static const Method sinkMethods[] = {
    {L"SetFormat", offsetof(IWavWriterSinkVtbl, SetFormat)}, {L"GetFormat", offsetof(IWavWriterSinkVtbl, GetFormat)},
    {L"Open", offsetof(IWavWriterSinkVtbl, Open)},           {L"Seek", offsetof(IWavWriterSinkVtbl, Seek)},
    {L"Tell", offsetof(IWavWriterSinkVtbl, Tell)},           {L"Read", offsetof(IWavWriterSinkVtbl, Read)},
    {L"Flush", offsetof(IWavWriterSinkVtbl, Flush)},         {L"Write", offsetof(IWavWriterSinkVtbl, Write)},
    {L"Close", offsetof(IWavWriterSinkVtbl, Close)},
};
static const Method configMethods[] = {
    {L"SetSink", offsetof(IWavWriterConfigVtbl, SetSink)},
    {L"SetStartTime", offsetof(IWavWriterConfigVtbl, SetStartTime)},
    {L"GetStartTime", offsetof(IWavWriterConfigVtbl, GetStartTime)},
    {L"SetStopTime", offsetof(IWavWriterConfigVtbl, SetStopTime)},
    {L"GetStopTime", offsetof(IWavWriterConfigVtbl, GetStopTime)},
};
/* Only its own methods: the inherited ones are the base's. */
static const Method config2Methods[] = {
    {L"SetLargeFileMode", offsetof(IWavWriterConfig2Vtbl, SetLargeFileMode)},
    {L"GetLargeFileMode", offsetof(IWavWriterConfig2Vtbl, GetLargeFileMode)},
};
/* The offsets still count everything inherited: with IUnknown's three slots, five from
   configMethods and two from config2Methods ahead, the first method here would be slot 10, byte 80
   in a 64-bit build. */
static const Method config3Methods[] = {
    {L"SetHeaderLayout", offsetof(IWavWriterConfig3Vtbl, SetHeaderLayout)},
    {L"GetHeaderLayout", offsetof(IWavWriterConfig3Vtbl, GetHeaderLayout)},
    {L"SetFlushMode", offsetof(IWavWriterConfig3Vtbl, SetFlushMode)},
    {L"GetFlushMode", offsetof(IWavWriterConfig3Vtbl, GetFlushMode)},
};
static const Method infoMethods[] = {
    {L"SetInfoText", offsetof(IWavWriterInfoVtbl, SetInfoText)},
    {L"GetInfoText", offsetof(IWavWriterInfoVtbl, GetInfoText)},
    {L"SetBroadcastInfo", offsetof(IWavWriterInfoVtbl, SetBroadcastInfo)},
    {L"ClearBroadcastInfo", offsetof(IWavWriterInfoVtbl, ClearBroadcastInfo)},
    {L"SetCodingHistory", offsetof(IWavWriterInfoVtbl, SetCodingHistory)},
};
static const Method statusMethods[] = {
    {L"GetLastFileError", offsetof(IWavWriterStatusVtbl, GetLastFileError)},
};
/* An interface missing from this array is not checked at all. The base is the immediate one, so
   IWavWriterConfig3 names IWavWriterConfig2 and the chain is verified one link per entry. */
static const Interface interfaces[] = {
    {"IWavWriterControl", &IID_IWavWriterControl, controlMethods, sizeof controlMethods / sizeof *controlMethods,
     &IID_IUnknown},
    {"IWavWriterSink", &IID_IWavWriterSink, sinkMethods, sizeof sinkMethods / sizeof *sinkMethods, &IID_IUnknown},
    {"IWavWriterConfig", &IID_IWavWriterConfig, configMethods, sizeof configMethods / sizeof *configMethods,
     &IID_IUnknown},
    {"IWavWriterConfig2", &IID_IWavWriterConfig2, config2Methods, sizeof config2Methods / sizeof *config2Methods,
     &IID_IWavWriterConfig},
    {"IWavWriterConfig3", &IID_IWavWriterConfig3, config3Methods, sizeof config3Methods / sizeof *config3Methods,
     &IID_IWavWriterConfig2},
    {"IWavWriterInfo", &IID_IWavWriterInfo, infoMethods, sizeof infoMethods / sizeof *infoMethods, &IID_IUnknown},
    {"IWavWriterStatus", &IID_IWavWriterStatus, statusMethods, sizeof statusMethods / sizeof *statusMethods,
     &IID_IUnknown},
};

/* Whether the type's first (only) base interface has the identifier `base`. */
static int DerivesFrom(ITypeInfo *info, const IID *base)
{
    HREFTYPE reference = 0;
    ITypeInfo *baseInfo = NULL;
    TYPEATTR *attributes = NULL;
    int same = 0;
    /* The base is reached in two steps: index 0 gives a reference handle, which the same type info
       then resolves. If either step fails there is nothing to release, and the 0 returned counts
       as a mismatch in Compare. */
    if (FAILED(ITypeInfo_GetRefTypeOfImplType(info, 0, &reference)) ||
        FAILED(ITypeInfo_GetRefTypeInfo(info, reference, &baseInfo)))
        return 0;
    if (SUCCEEDED(ITypeInfo_GetTypeAttr(baseInfo, &attributes))) {
        /* The comparison has to come before the release, because the attributes belong to baseInfo
           and are invalid once handed back. */
        same = IsEqualGUID(&attributes->guid, base);
        ITypeInfo_ReleaseTypeAttr(baseInfo, attributes);
    }
    ITypeInfo_Release(baseInfo);
    return same;
}

/* The number of mismatches of one interface, each told on standard error. */
static int Compare(ITypeLib *library, const Interface *expected)
{
    ITypeInfo *info = NULL;
    TYPEATTR *attributes = NULL;
    int mismatches = 0;
    UINT i, j;
    /* Without the type info nothing else can be compared, so a missing interface counts as a
       single mismatch, however many methods it has. */
    if (FAILED(ITypeLib_GetTypeInfoOfGuid(library, expected->iid, &info))) {
        fprintf(stderr, "%s: not in the type library under the header's identifier\n", expected->name);
        return 1;
    }
    if (!DerivesFrom(info, expected->base)) {
        fprintf(stderr, "%s: not derived from the header's base interface\n", expected->name);
        ++mismatches;
    }
    if (SUCCEEDED(ITypeInfo_GetTypeAttr(info, &attributes))) {
        /* The count catches a method that the library lacks, which the loop below cannot see
           because it walks only the library's methods. With five expected and four present, all
           four may match and this test alone reports the difference. */
        if (attributes->cFuncs != expected->count) {
            fprintf(stderr, "%s: %u methods in the type library, %u in the header\n", expected->name,
                    (unsigned)attributes->cFuncs, expected->count);
            ++mismatches;
        }
        for (i = 0; i < attributes->cFuncs; ++i) {
            FUNCDESC *function = NULL;
            BSTR name = NULL;
            int found = 0;
            if (FAILED(ITypeInfo_GetFuncDesc(info, i, &function)))
                continue;
            if (SUCCEEDED(ITypeInfo_GetDocumentation(info, function->memid, &name, NULL, NULL, NULL))) {
                /* Name and offset must agree in the same row. Two methods swapped in the library
                   keep their names and the count, yet both are reported because each sits at the
                   other's offset. */
                for (j = 0; j < expected->count; ++j)
                    if (wcscmp(expected->methods[j].name, name) == 0 &&
                        (size_t)function->oVft == expected->methods[j].offset)
                        found = 1;
                if (!found) {
                    fprintf(stderr, "%s: %ls at vtable offset %d has no match in the header\n", expected->name, name,
                            (int)function->oVft);
                    ++mismatches;
                }
                /* GetDocumentation allocates the name for the caller, so it is freed here, after
                   the message that prints it. */
                SysFreeString(name);
            }
            ITypeInfo_ReleaseFuncDesc(info, function);
        }
        ITypeInfo_ReleaseTypeAttr(info, attributes);
    }
    ITypeInfo_Release(info);
    return mismatches;
}

int main(int argc, char **argv)
{
    WCHAR path[MAX_PATH];
    ITypeLib *library = NULL;
    int mismatches = 0;
    size_t i;
    HRESULT hr;
    /* The argument count is tested first, so argv[1] is read only when it exists. The length -1
       converts the terminator as well, and a path that does not fit in MAX_PATH characters gives 0
       and ends in the usage message. */
    if (argc != 2 || !MultiByteToWideChar(CP_ACP, 0, argv[1], -1, path, MAX_PATH)) {
        fprintf(stderr, "usage: typelib_matches_header MODULE\n");
        return 2;
    }
    /* REGKIND_NONE loads the library without registering it, so the run leaves the registry as it
       was. */
    if (FAILED(hr = LoadTypeLibEx(path, REGKIND_NONE, &library))) {
        fprintf(stderr, "no type library in %s: 0x%08lX\n", argv[1], (unsigned long)hr);
        return 1;
    }
    for (i = 0; i < sizeof interfaces / sizeof *interfaces; ++i)
        mismatches += Compare(library, &interfaces[i]);
    ITypeLib_Release(library);
    if (mismatches == 0)
        printf("the type library matches the header: %u interfaces\n", (unsigned)(sizeof interfaces / sizeof *interfaces));
    return mismatches == 0 ? 0 : 1;
}
