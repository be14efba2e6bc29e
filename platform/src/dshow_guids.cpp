// The published identifiers of the DirectShow interfaces, classes, media types and formats.
#include <dshow.h>

namespace {

// The DirectShow interfaces of the first release share this tail.
constexpr GUID Quartz(DWORD first)
{
    // Only the first field varies; the first two bytes of the last array are printed as the fourth
    // group. Quartz(0x56a86891) is {56A86891-0AD4-11CE-B03A-0020AF0BA770}.
    return {first, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
}

// Media subtypes derived from a wave format tag or a FOURCC.
constexpr GUID FromTag(DWORD tag)
{
    // A 16-bit format tag is widened with zeros and a FOURCC fills all 32 bits, so both kinds
    // share one range of identifiers.
    return {tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
}

// The tail of the time formats that name a unit; TIME_FORMAT_NONE does not use it.
constexpr GUID TimeFormat(DWORD first)
{
    return {first, 0x8c82, 0x11cf, {0xbc, 0x0c, 0x00, 0xaa, 0x00, 0xac, 0x74, 0xf6}};
}

// The tail shared by the filter graph's class, the stream major type and the WAVE subtype.
constexpr GUID Stream(DWORD first)
{
    return {first, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
}

} // namespace

// A namespace-scope const is internal to its file by default in C++; extern "C" gives these
// external linkage and unmangled names, so that other files can link to them.
extern "C" const IID IID_IPin = Quartz(0x56a86891);
extern "C" const IID IID_IEnumPins = Quartz(0x56a86892);
extern "C" const IID IID_IEnumFilters = Quartz(0x56a86893);
extern "C" const IID IID_IBaseFilter = Quartz(0x56a86895);
extern "C" const IID IID_IReferenceClock = Quartz(0x56a86897);
extern "C" const IID IID_IMediaFilter = Quartz(0x56a86899);
extern "C" const IID IID_IMediaSample = Quartz(0x56a8689a);
extern "C" const IID IID_IMemAllocator = Quartz(0x56a8689c);
extern "C" const IID IID_IMemInputPin = Quartz(0x56a8689d);
extern "C" const IID IID_IFilterGraph = Quartz(0x56a8689f);
extern "C" const IID IID_IMediaEventSink = Quartz(0x56a868a2);
extern "C" const IID IID_IQualityControl = Quartz(0x56a868a5);
extern "C" const IID IID_IGraphBuilder = Quartz(0x56a868a9);
extern "C" const IID IID_IMediaControl = Quartz(0x56a868b1);
extern "C" const IID IID_IMediaPosition = Quartz(0x56a868b2);
extern "C" const IID IID_IMediaEvent = Quartz(0x56a868b6);
extern "C" const IID IID_IMediaEventEx = Quartz(0x56a868c0);
// Unlike the interfaces above, this one and those after it have tails of their own and are written
// in full.
extern "C" const IID IID_IEnumMediaTypes = {0x89c31040, 0x846b, 0x11ce, {0x97, 0xd3, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a}};
extern "C" const IID IID_IMediaSeeking = {0x36b73880, 0xc2c8, 0x11cf, {0x8b, 0x46, 0x00, 0x80, 0x5f, 0x6c, 0xef, 0x60}};
// Differs from IID_IMediaSeeking only in the last digit of the first field (4, not 0).
extern "C" const IID IID_IMediaSample2 = {0x36b73884, 0xc2c8, 0x11cf, {0x8b, 0x46, 0x00, 0x80, 0x5f, 0x6c, 0xef, 0x60}};
extern "C" const IID IID_IFileSinkFilter = {0xa2104830, 0x7c70, 0x11cf, {0x8b, 0xce, 0x00, 0xaa, 0x00, 0xa3, 0xf1, 0xa6}};
extern "C" const IID IID_IFileSinkFilter2 = {0x00855b90, 0xce1b, 0x11d0, {0xbd, 0x4f, 0x00, 0xa0, 0xc9, 0x11, 0xce, 0x86}};
extern "C" const IID IID_IAMFilterMiscFlags = {0x2dd74950, 0xa890, 0x11d1, {0xab, 0xe8, 0x00, 0xa0, 0xc9, 0x05, 0xf3, 0x75}};
extern "C" const IID IID_IAMovieSetup = {0xa3d8cec0, 0x7e5a, 0x11cf, {0xbb, 0xc5, 0x00, 0x80, 0x5f, 0x6c, 0xef, 0x20}};

extern "C" const CLSID CLSID_MemoryAllocator = {0x1e651cc0, 0xb199, 0x11d0, {0x82, 0x12, 0x00, 0xc0, 0x4f, 0xc3, 0x2c, 0x45}};
extern "C" const CLSID CLSID_FilterGraph = Stream(0xe436ebb3);

// The first character sits in the lowest byte: 'a' 0x61, 'u' 0x75, 'd' 0x64, 's' 0x73 give
// 0x73647561.
extern "C" const GUID MEDIATYPE_Audio = FromTag(0x73647561); // 'auds'
extern "C" const GUID MEDIATYPE_Video = FromTag(0x73646976); // 'vids'
extern "C" const GUID MEDIATYPE_Stream = Stream(0xe436eb83);
// The wave format tag for PCM is 1, which gives {00000001-0000-0010-8000-00AA00389B71}.
extern "C" const GUID MEDIASUBTYPE_PCM = FromTag(0x00000001);
extern "C" const GUID MEDIASUBTYPE_IEEE_FLOAT = FromTag(0x00000003);
extern "C" const GUID MEDIASUBTYPE_WAVE = Stream(0xe436eb8b);
extern "C" const GUID FORMAT_WaveFormatEx = {0x05589f81, 0xc356, 0x11ce, {0xbf, 0x01, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a}};
// An identifier of its own, which does not compare equal to GUID_NULL, unlike TIME_FORMAT_NONE.
extern "C" const GUID FORMAT_None = {0x0f6417d6, 0xc318, 0x11d0, {0xa4, 0x3f, 0x00, 0xa0, 0xc9, 0x22, 0x31, 0x96}};

// Compares equal to GUID_NULL, so a comparison cannot tell the two apart.
extern "C" const GUID TIME_FORMAT_NONE = GUID_NULL;
extern "C" const GUID TIME_FORMAT_FRAME = TimeFormat(0x7b785570);
extern "C" const GUID TIME_FORMAT_BYTE = TimeFormat(0x7b785571);
extern "C" const GUID TIME_FORMAT_SAMPLE = TimeFormat(0x7b785572);
extern "C" const GUID TIME_FORMAT_FIELD = TimeFormat(0x7b785573);
extern "C" const GUID TIME_FORMAT_MEDIA_TIME = TimeFormat(0x7b785574);
