// The DirectShow interfaces, structures, result codes, event codes and identifiers, with the
// platform's names, method order and values. Methods the platform declares with a 32-bit
// "long" take LONG here, which is 32-bit on both targets.
#pragma once

#include "com.h"
#include "dispatch.h"
#include "storage.h"

// ---------------------------------------------------------------------------------------------
// Basic types and constants

typedef DWORD_PTR HEVENT;
// Wide as a pointer, like HEVENT, so a handle cast to it keeps its upper half on a 64-bit target.
typedef DWORD_PTR HSEMAPHORE;
typedef LONG OAFilterState;
typedef LONG_PTR OAEVENT;
typedef LONG_PTR OAHWND;

#define MAX_PIN_NAME ((int)128)
#define MAX_FILTER_NAME ((int)128)
// 32 hexadecimal digits, 4 hyphens, 2 braces and the terminating null: 39.
#define CHARS_IN_GUID ((int)39)

typedef enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 } PIN_DIRECTION;

typedef enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 } FILTER_STATE;

typedef enum QualityMessageType { Famine = 0, Flood = 1 } QualityMessageType;

// Filter merits, as the filter mapper orders them.
enum {
    MERIT_PREFERRED = 0x800000,
    MERIT_NORMAL = 0x600000,
    MERIT_UNLIKELY = 0x400000,
    // The graph's automatic connection passes over filters at or below this merit, so the two
    // compressor values beneath it keep such filters out unless a program adds them itself.
    MERIT_DO_NOT_USE = 0x200000,
    MERIT_SW_COMPRESSOR = 0x100000,
    MERIT_HW_COMPRESSOR = 0x100050,
};

// IFileSinkFilter2's mode bits.
typedef enum AM_FILESINK_FLAGS { AM_FILE_OVERWRITE = 0x1 } AM_FILESINK_FLAGS;

typedef enum AM_FILTER_MISC_FLAGS {
    // Separate bits, returned by IAMFilterMiscFlags::GetMiscFlags. The graph expects an
    // EC_COMPLETE from a filter that declares itself a renderer before it reports completion.
    AM_FILTER_MISC_FLAGS_IS_RENDERER = 0x1,
    AM_FILTER_MISC_FLAGS_IS_SOURCE = 0x2,
} AM_FILTER_MISC_FLAGS;

// IMediaSeeking::SetPositions flags.
typedef enum AM_SEEKING_SeekingFlags {
    AM_SEEKING_NoPositioning = 0x0,
    AM_SEEKING_AbsolutePositioning = 0x1,
    AM_SEEKING_RelativePositioning = 0x2,
    AM_SEEKING_IncrementalPositioning = 0x3,
    // The low two bits hold one number, not two flags: incremental is 3, though absolute |
    // relative gives 3 as well. Mask before comparing: 0x9 & 0x3 = 0x1 is absolute positioning
    // with AM_SEEKING_ReturnTime.
    AM_SEEKING_PositioningBitsMask = 0x3,
    AM_SEEKING_SeekToKeyFrame = 0x4,
    AM_SEEKING_ReturnTime = 0x8,
    AM_SEEKING_Segment = 0x10,
    AM_SEEKING_NoFlush = 0x20,
} AM_SEEKING_SeekingFlags;

// IMediaSeeking::GetCapabilities bits.
typedef enum AM_SEEKING_SEEKING_CAPABILITIES {
    AM_SEEKING_CanSeekAbsolute = 0x1,
    AM_SEEKING_CanSeekForwards = 0x2,
    AM_SEEKING_CanSeekBackwards = 0x4,
    AM_SEEKING_CanGetCurrentPos = 0x8,
    AM_SEEKING_CanGetStopPos = 0x10,
    AM_SEEKING_CanGetDuration = 0x20,
    AM_SEEKING_CanPlayBackwards = 0x40,
    AM_SEEKING_CanDoSegments = 0x80,
    AM_SEEKING_Source = 0x100,
} AM_SEEKING_SEEKING_CAPABILITIES;

// IMemAllocator::GetBuffer flags.
enum {
    AM_GBF_PREVFRAMESKIPPED = 0x1,
    AM_GBF_NOTASYNCPOINT = 0x2,
    // Makes GetBuffer fail with VFW_E_TIMEOUT when no buffer is free, where it would otherwise
    // block the streaming thread.
    AM_GBF_NOWAIT = 0x4,
    AM_GBF_NODDSURFACELOCK = 0x8,
};

// AM_SAMPLE2_PROPERTIES::dwSampleFlags bits.
typedef enum tagAM_SAMPLE_PROPERTY_FLAGS {
    AM_SAMPLE_SPLICEPOINT = 0x1,
    AM_SAMPLE_PREROLL = 0x2,
    AM_SAMPLE_DATADISCONTINUITY = 0x4,
    // pMediaType means something only while this bit is set.
    AM_SAMPLE_TYPECHANGED = 0x8,
    AM_SAMPLE_TIMEVALID = 0x10,
    AM_SAMPLE_TIMEDISCONTINUITY = 0x40,
    AM_SAMPLE_FLUSH_ON_PAUSE = 0x80,
    // tStop needs this bit as well as AM_SAMPLE_TIMEVALID: 0x110 says both times hold, 0x10 alone
    // only the start.
    AM_SAMPLE_STOPVALID = 0x100,
    AM_SAMPLE_ENDOFSTREAM = 0x200,
    // This and the next are values of dwStreamId, not bits of dwSampleFlags.
    AM_STREAM_MEDIA = 0,
    AM_STREAM_CONTROL = 1,
} tagAM_SAMPLE_PROPERTY_FLAGS;

// ---------------------------------------------------------------------------------------------
// Result codes

#define VFW_S_NO_MORE_ITEMS ((HRESULT)0x00040103)
// The S codes have the top bit clear, so SUCCEEDED accepts them and a caller must compare by name
// to notice them. This one differs from VFW_E_DUPLICATE_NAME only in that bit: 0x0004022D against
// 0x8004022D.
#define VFW_S_DUPLICATE_NAME ((HRESULT)0x0004022D)
#define VFW_S_STATE_INTERMEDIATE ((HRESULT)0x00040237)
#define VFW_S_PARTIAL_RENDER ((HRESULT)0x00040242)
#define VFW_S_SOME_DATA_IGNORED ((HRESULT)0x00040245)
#define VFW_S_CONNECTIONS_DEFERRED ((HRESULT)0x00040246)
#define VFW_S_RESOURCE_NOT_NEEDED ((HRESULT)0x00040250)
#define VFW_S_MEDIA_TYPE_IGNORED ((HRESULT)0x00040254)
#define VFW_S_CANT_CUE ((HRESULT)0x00040268)
// From IMediaSample::GetTime when the start is valid but the stop is not; it passes SUCCEEDED, so
// test for it before relying on the end.
#define VFW_S_NO_STOP_TIME ((HRESULT)0x00040270)

#define VFW_E_INVALIDMEDIATYPE ((HRESULT)0x80040200)
#define VFW_E_INVALIDSUBTYPE ((HRESULT)0x80040201)
#define VFW_E_NEED_OWNER ((HRESULT)0x80040202)
#define VFW_E_ENUM_OUT_OF_SYNC ((HRESULT)0x80040203)
#define VFW_E_ALREADY_CONNECTED ((HRESULT)0x80040204)
#define VFW_E_FILTER_ACTIVE ((HRESULT)0x80040205)
#define VFW_E_NO_TYPES ((HRESULT)0x80040206)
#define VFW_E_NO_ACCEPTABLE_TYPES ((HRESULT)0x80040207)
#define VFW_E_INVALID_DIRECTION ((HRESULT)0x80040208)
#define VFW_E_NOT_CONNECTED ((HRESULT)0x80040209)
#define VFW_E_NO_ALLOCATOR ((HRESULT)0x8004020A)
#define VFW_E_RUNTIME_ERROR ((HRESULT)0x8004020B)
#define VFW_E_BUFFER_NOTSET ((HRESULT)0x8004020C)
#define VFW_E_BUFFER_OVERFLOW ((HRESULT)0x8004020D)
#define VFW_E_BADALIGN ((HRESULT)0x8004020E)
#define VFW_E_ALREADY_COMMITTED ((HRESULT)0x8004020F)
#define VFW_E_BUFFERS_OUTSTANDING ((HRESULT)0x80040210)
#define VFW_E_NOT_COMMITTED ((HRESULT)0x80040211)
#define VFW_E_SIZENOTSET ((HRESULT)0x80040212)
#define VFW_E_NO_CLOCK ((HRESULT)0x80040213)
#define VFW_E_NO_SINK ((HRESULT)0x80040214)
#define VFW_E_NO_INTERFACE ((HRESULT)0x80040215)
#define VFW_E_NOT_FOUND ((HRESULT)0x80040216)
#define VFW_E_CANNOT_CONNECT ((HRESULT)0x80040217)
#define VFW_E_CANNOT_RENDER ((HRESULT)0x80040218)
#define VFW_E_CHANGING_FORMAT ((HRESULT)0x80040219)
#define VFW_E_STATE_CHANGED ((HRESULT)0x80040223)
#define VFW_E_NOT_STOPPED ((HRESULT)0x80040224)
#define VFW_E_NOT_PAUSED ((HRESULT)0x80040225)
#define VFW_E_NOT_RUNNING ((HRESULT)0x80040226)
#define VFW_E_WRONG_STATE ((HRESULT)0x80040227)
#define VFW_E_START_TIME_AFTER_END ((HRESULT)0x80040228)
#define VFW_E_INVALID_RECT ((HRESULT)0x80040229)
#define VFW_E_TYPE_NOT_ACCEPTED ((HRESULT)0x8004022A)
#define VFW_E_SAMPLE_REJECTED ((HRESULT)0x8004022B)
#define VFW_E_SAMPLE_REJECTED_EOS ((HRESULT)0x8004022C)
#define VFW_E_DUPLICATE_NAME ((HRESULT)0x8004022D)
#define VFW_E_TIMEOUT ((HRESULT)0x8004022E)
#define VFW_E_INVALID_FILE_FORMAT ((HRESULT)0x8004022F)
#define VFW_E_ENUM_OUT_OF_RANGE ((HRESULT)0x80040230)
#define VFW_E_CIRCULAR_GRAPH ((HRESULT)0x80040231)
#define VFW_E_NOT_ALLOWED_TO_SAVE ((HRESULT)0x80040232)
#define VFW_E_TIME_ALREADY_PASSED ((HRESULT)0x80040233)
#define VFW_E_ALREADY_CANCELLED ((HRESULT)0x80040234)
#define VFW_E_CORRUPT_GRAPH_FILE ((HRESULT)0x80040235)
#define VFW_E_ADVISE_ALREADY_SET ((HRESULT)0x80040236)
#define VFW_E_NO_ADVISE_SET ((HRESULT)0x80040239)
#define VFW_E_UNKNOWN_FILE_TYPE ((HRESULT)0x80040240)
// A failure, unlike VFW_S_NO_STOP_TIME: the sample has no time stamp at all.
#define VFW_E_SAMPLE_TIME_NOT_SET ((HRESULT)0x80040249)
#define VFW_E_MEDIA_TIME_NOT_SET ((HRESULT)0x80040251)

// ---------------------------------------------------------------------------------------------
// Event codes

#define EC_SYSTEMBASE ((LONG)0x00)
// Codes from here up are left to applications; the system's own stay below.
#define EC_USER ((LONG)0x8000)
#define EC_COMPLETE ((LONG)0x01)
#define EC_USERABORT ((LONG)0x02)
#define EC_ERRORABORT ((LONG)0x03)
#define EC_TIME ((LONG)0x04)
#define EC_REPAINT ((LONG)0x05)
#define EC_STREAM_ERROR_STOPPED ((LONG)0x06)
#define EC_STREAM_ERROR_STILLPLAYING ((LONG)0x07)
#define EC_ERROR_STILLPLAYING ((LONG)0x08)
#define EC_PALETTE_CHANGED ((LONG)0x09)
#define EC_VIDEO_SIZE_CHANGED ((LONG)0x0A)
#define EC_QUALITY_CHANGE ((LONG)0x0B)
#define EC_SHUTTING_DOWN ((LONG)0x0C)
#define EC_CLOCK_CHANGED ((LONG)0x0D)
#define EC_PAUSED ((LONG)0x0E)
#define EC_OPENING_FILE ((LONG)0x10)
#define EC_BUFFERING_DATA ((LONG)0x11)
#define EC_FULLSCREEN_LOST ((LONG)0x12)
#define EC_ACTIVATE ((LONG)0x13)
#define EC_NEED_RESTART ((LONG)0x14)
#define EC_WINDOW_DESTROYED ((LONG)0x15)
#define EC_DISPLAY_CHANGED ((LONG)0x16)
#define EC_STARVATION ((LONG)0x17)
#define EC_OLE_EVENT ((LONG)0x18)
#define EC_NOTIFY_WINDOW ((LONG)0x19)
#define EC_STREAM_CONTROL_STOPPED ((LONG)0x1A)
#define EC_STREAM_CONTROL_STARTED ((LONG)0x1B)
#define EC_END_OF_SEGMENT ((LONG)0x1C)
#define EC_SEGMENT_STARTED ((LONG)0x1D)
#define EC_LENGTH_CHANGED ((LONG)0x1E)
#define EC_STEP_COMPLETE ((LONG)0x24)
#define EC_STATE_CHANGE ((LONG)0x32)
// Its second parameter is a BSTR, so a receiver has to hand the event back through FreeEventParams
// or the string leaks.
#define EC_ERRORABORTEX ((LONG)0x45)
#define EC_GRAPH_CHANGED ((LONG)0x50)
#define EC_CLOCK_UNSET ((LONG)0x51)

// ---------------------------------------------------------------------------------------------
// Structures

// The interfaces, by name: a C++ class each, in C only a pointer's type (except IFileSinkFilter).
typedef struct IEnumMediaTypes IEnumMediaTypes;
typedef struct IPin IPin;
typedef struct IEnumPins IEnumPins;
typedef struct IReferenceClock IReferenceClock;
typedef struct IMediaFilter IMediaFilter;
typedef struct IBaseFilter IBaseFilter;
typedef struct IEnumFilters IEnumFilters;
typedef struct IFilterGraph IFilterGraph;
typedef struct IGraphBuilder IGraphBuilder;
typedef struct IMediaSample IMediaSample;
typedef struct IMediaSample2 IMediaSample2;
typedef struct IMemAllocator IMemAllocator;
typedef struct IMemInputPin IMemInputPin;
typedef struct IQualityControl IQualityControl;
typedef struct IMediaEventSink IMediaEventSink;
typedef struct IMediaEvent IMediaEvent;
typedef struct IMediaEventEx IMediaEventEx;
typedef struct IMediaControl IMediaControl;
typedef struct IMediaPosition IMediaPosition;
typedef struct IMediaSeeking IMediaSeeking;
typedef struct IFileSinkFilter IFileSinkFilter;
typedef struct IFileSinkFilter2 IFileSinkFilter2;
typedef struct IAMFilterMiscFlags IAMFilterMiscFlags;
typedef struct IAMovieSetup IAMovieSetup;

// Owns what it points to by convention: pbFormat is task memory and pUnk a counted reference. A
// plain assignment copies just the pointers, so a copy that will be freed needs its own format
// block and its own reference.
typedef struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    // Meaningful while bFixedSizeSamples is true; 4 for 16-bit stereo PCM (2 channels of 2 bytes).
    ULONG lSampleSize;
    // Names the structure behind pbFormat: check it, and that cbFormat is large enough, before
    // casting. FORMAT_WaveFormatEx stands for WAVEFORMATEX, so at least 18 bytes.
    GUID formattype;
    IUnknown *pUnk;
    ULONG cbFormat;
    BYTE *pbFormat;
} AM_MEDIA_TYPE;

typedef struct ALLOCATOR_PROPERTIES {
    LONG cBuffers;
    LONG cbBuffer;
    LONG cbAlign;
    LONG cbPrefix;
} ALLOCATOR_PROPERTIES;

typedef struct PIN_INFO {
    // QueryPinInfo hands this over with a reference, which the caller must release when it is not
    // null.
    IBaseFilter *pFilter;
    PIN_DIRECTION dir;
    WCHAR achName[MAX_PIN_NAME];
} PIN_INFO;

typedef struct FILTER_INFO {
    WCHAR achName[MAX_FILTER_NAME];
    // Likewise counted for the caller of QueryFilterInfo; null while the filter is in no graph.
    IFilterGraph *pGraph;
} FILTER_INFO;

typedef struct Quality {
    QualityMessageType Type;
    // In thousandths of the present rate: 1000 asks for no change, 800 for 80 percent.
    LONG Proportion;
    // In 100 ns units: 200,000 is 20 ms late, a negative value early.
    REFERENCE_TIME Late;
    REFERENCE_TIME TimeStamp;
} Quality;

typedef struct AM_SAMPLE2_PROPERTIES {
    DWORD cbData;
    DWORD dwTypeSpecificFlags;
    DWORD dwSampleFlags;
    LONG lActual;
    REFERENCE_TIME tStart;
    REFERENCE_TIME tStop;
    DWORD dwStreamId;
    AM_MEDIA_TYPE *pMediaType;
    BYTE *pbBuffer;
    LONG cbBuffer;
} AM_SAMPLE2_PROPERTIES;

// ---------------------------------------------------------------------------------------------
// Interfaces

#ifdef __cplusplus

struct IEnumMediaTypes : IUnknown {
    // Gives S_FALSE when fewer than cMediaTypes remained, so a loop has to test for S_OK, not
    // SUCCEEDED. The caller frees the returned types together with their format blocks. pcFetched
    // may be null just when one item is asked for.
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG cMediaTypes, AM_MEDIA_TYPE **ppMediaTypes,
                                           ULONG *pcFetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG cMediaTypes) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes **ppEnum) = 0;
};

struct IPin : IUnknown {
    // Called on the output pin: it settles a type and calls ReceiveConnection on the input pin,
    // which can still refuse. A null pmt leaves the choice of type to the pins.
    virtual HRESULT STDMETHODCALLTYPE Connect(IPin *pReceivePin, const AM_MEDIA_TYPE *pmt) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin *pConnector, const AM_MEDIA_TYPE *pmt) = 0;
    // Ends one side alone, so the graph calls it on both pins.
    virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
    virtual HRESULT STDMETHODCALLTYPE ConnectedTo(IPin **pPin) = 0;
    // Fills the caller's structure with a copy whose format block the caller must free.
    virtual HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE *pmt) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO *pInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION *pPinDir) = 0;
    // The string is task memory for the caller to free; FindPin on the filter turns it back into
    // the pin.
    virtual HRESULT STDMETHODCALLTYPE QueryId(LPWSTR *Id) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE *pmt) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes **ppEnum) = 0;
    // E_NOTIMPL is a regular answer here and means that the input pins all feed the output pins.
    virtual HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin **apPin, ULONG *nPin) = 0;
    // Comes in order with the samples, on the streaming thread; a renderer reports EC_COMPLETE
    // after it has played out what it received before.
    virtual HRESULT STDMETHODCALLTYPE EndOfStream() = 0;
    // Runs outside the order of the stream: from here to EndFlush the pin rejects samples, which
    // frees a streaming thread blocked in Receive. EndFlush must follow, or the pin stays closed.
    virtual HRESULT STDMETHODCALLTYPE BeginFlush() = 0;
    virtual HRESULT STDMETHODCALLTYPE EndFlush() = 0;
    // tStart and tStop frame the samples that follow, whose own stamps count from the segment's
    // start, not from the file's.
    virtual HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                                 double dRate) = 0;
};

struct IEnumPins : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG cPins, IPin **ppPins, ULONG *pcFetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG cPins) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumPins **ppEnum) = 0;
};

struct IReferenceClock : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME *pTime) = 0;
    // The event is due at baseTime + streamTime on this clock, once; AdvisePeriodic signals until
    // Unadvise.
    virtual HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime,
                                                 HEVENT hEvent, DWORD_PTR *pdwAdviseCookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME startTime,
                                                     REFERENCE_TIME periodTime,
                                                     HSEMAPHORE hSemaphore,
                                                     DWORD_PTR *pdwAdviseCookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR dwAdviseCookie) = 0;
};

// Derives from IPersist, so GetClassID lies between the IUnknown methods and Stop in the function
// table.
struct IMediaFilter : IPersist {
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
    // tStart is the clock time at which stream time is zero: a sample stamped 10,000,000 (one
    // second) is due at tStart + 10,000,000.
    virtual HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME tStart) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetState(DWORD dwMilliSecsTimeout, FILTER_STATE *State) = 0;
    // A null clock is valid: the filters then run as fast as data arrives.
    virtual HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock *pClock) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock **pClock) = 0;
};

struct IBaseFilter : IMediaFilter {
    virtual HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins **ppEnum) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR Id, IPin **ppPin) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO *pInfo) = 0;
    // The filter stores pGraph without AddRef, since the graph already holds the filter and a
    // second reference would keep both alive for ever. A null pGraph tells it that it has been
    // removed.
    virtual HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph *pGraph, LPCWSTR pName) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR *pVendorInfo) = 0;
};

struct IEnumFilters : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG cFilters, IBaseFilter **ppFilter,
                                           ULONG *pcFetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG cFilters) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumFilters **ppEnum) = 0;
};

struct IFilterGraph : IUnknown {
    // The graph takes a reference on the filter and calls its JoinFilterGraph; under a name
    // already taken it may add the filter under another and return VFW_S_DUPLICATE_NAME.
    virtual HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter *pFilter, LPCWSTR pName) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter *pFilter) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters **ppEnum) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR pName, IBaseFilter **ppFilter) = 0;
    // Joins the two pins as they are, where IGraphBuilder::Connect may put further filters between
    // them.
    virtual HRESULT STDMETHODCALLTYPE ConnectDirect(IPin *ppinOut, IPin *ppinIn,
                                                    const AM_MEDIA_TYPE *pmt) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reconnect(IPin *ppin) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disconnect(IPin *ppin) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() = 0;
};

struct IGraphBuilder : IFilterGraph {
    virtual HRESULT STDMETHODCALLTYPE Connect(IPin *ppinOut, IPin *ppinIn) = 0;
    virtual HRESULT STDMETHODCALLTYPE Render(IPin *ppinOut) = 0;
    // Can succeed with VFW_S_PARTIAL_RENDER when some streams found no renderer, so SUCCEEDED
    // alone does not prove that the whole file plays.
    virtual HRESULT STDMETHODCALLTYPE RenderFile(LPCWSTR lpcwstrFile, LPCWSTR lpcwstrPlayList) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddSourceFilter(LPCWSTR lpcwstrFileName,
                                                      LPCWSTR lpcwstrFilterName,
                                                      IBaseFilter **ppFilter) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLogFile(DWORD_PTR hFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE Abort() = 0;
    virtual HRESULT STDMETHODCALLTYPE ShouldOperationContinue() = 0;
};

struct IMediaSample : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetPointer(BYTE **ppBuffer) = 0;
    // The capacity, returned directly and not as an HRESULT; GetActualDataLength gives the bytes
    // that hold data.
    virtual LONG STDMETHODCALLTYPE GetSize() = 0;
    // Stamps in 100 ns units relative to the segment. The result decides what is valid: S_OK both,
    // VFW_S_NO_STOP_TIME the start, VFW_E_SAMPLE_TIME_NOT_SET neither.
    virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME *pTimeStart, REFERENCE_TIME *pTimeEnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME *pTimeStart, REFERENCE_TIME *pTimeEnd) = 0;
    // Answers by S_OK or S_FALSE, as IsPreroll and IsDiscontinuity do. Both pass SUCCEEDED, so
    // compare with S_OK.
    virtual HRESULT STDMETHODCALLTYPE IsSyncPoint() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL bIsSyncPoint) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsPreroll() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreroll(BOOL bIsPreroll) = 0;
    virtual LONG STDMETHODCALLTYPE GetActualDataLength() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG length) = 0;
    // S_FALSE with a null pointer means the type has not changed since the last sample; otherwise
    // the caller frees the copy.
    virtual HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE **ppMediaType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE *pMediaType) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsDiscontinuity() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL bDiscontinuity) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG *pTimeStart, LONGLONG *pTimeEnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG *pTimeStart, LONGLONG *pTimeEnd) = 0;
};

struct IMediaSample2 : IMediaSample {
    // Gets several of the separate getters' answers in one call; cbProperties limits how many
    // bytes are written, so a caller may ask for the first members alone. A returned pMediaType
    // stays the sample's: do not free it.
    virtual HRESULT STDMETHODCALLTYPE GetProperties(DWORD cbProperties, BYTE *pbProperties) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProperties(DWORD cbProperties, const BYTE *pbProperties) = 0;
};

struct IMemAllocator : IUnknown {
    // A request, not an order: pActual can differ, and the caller has to check it. It fails while
    // the allocator is committed (VFW_E_ALREADY_COMMITTED) or buffers are still out.
    virtual HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES *pRequest,
                                                    ALLOCATOR_PROPERTIES *pActual) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES *pProps) = 0;
    virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
    // Wakes threads waiting in GetBuffer, which then fail with VFW_E_NOT_COMMITTED; memory with
    // samples still held goes when the last is released.
    virtual HRESULT STDMETHODCALLTYPE Decommit() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample **ppBuffer, REFERENCE_TIME *pStartTime,
                                                REFERENCE_TIME *pEndTime, DWORD dwFlags) = 0;
    // Called by a sample when its count falls to zero; other code releases the sample instead.
    virtual HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample *pBuffer) = 0;
};

struct IMemInputPin : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator **ppAllocator) = 0;
    // The output pin makes the choice and announces it here. With bReadOnly true the receiver must
    // not change the samples in place, since others may read the same buffer.
    virtual HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator *pAllocator, BOOL bReadOnly) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES *pProps) = 0;
    // The caller keeps its own reference, so a pin that holds the sample after returning must
    // AddRef it. S_FALSE asks the sender to stop, as after the end of the stream.
    virtual HRESULT STDMETHODCALLTYPE Receive(IMediaSample *pSample) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample **pSamples, LONG nSamples,
                                                      LONG *nSamplesProcessed) = 0;
    // S_OK if Receive may block and S_FALSE if not; SUCCEEDED holds for both.
    virtual HRESULT STDMETHODCALLTYPE ReceiveCanBlock() = 0;
};

struct IQualityControl : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Notify(IBaseFilter *pSelf, Quality q) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSink(IQualityControl *piqc) = 0;
};

struct IMediaEventSink : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Notify(LONG EventCode, LONG_PTR EventParam1,
                                             LONG_PTR EventParam2) = 0;
};

struct IMediaEvent : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE GetEventHandle(OAEVENT *hEvent) = 0;
    // Pair a successful call with FreeEventParams for the same three values, because some events
    // carry strings or references. A timeout gives E_ABORT.
    virtual HRESULT STDMETHODCALLTYPE GetEvent(LONG *lEventCode, LONG_PTR *lParam1,
                                               LONG_PTR *lParam2, LONG msTimeout) = 0;
    virtual HRESULT STDMETHODCALLTYPE WaitForCompletion(LONG msTimeout, LONG *pEvCode) = 0;
    virtual HRESULT STDMETHODCALLTYPE CancelDefaultHandling(LONG lEvCode) = 0;
    virtual HRESULT STDMETHODCALLTYPE RestoreDefaultHandling(LONG lEvCode) = 0;
    virtual HRESULT STDMETHODCALLTYPE FreeEventParams(LONG lEvCode, LONG_PTR lParam1,
                                                      LONG_PTR lParam2) = 0;
};

struct IMediaEventEx : IMediaEvent {
    virtual HRESULT STDMETHODCALLTYPE SetNotifyWindow(OAHWND hwnd, LONG lMsg,
                                                      LONG_PTR lInstanceData) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNotifyFlags(LONG lNoNotifyFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNotifyFlags(LONG *lplNoNotifyFlags) = 0;
};

struct IMediaControl : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Run() = 0;
    virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetState(LONG msTimeout, OAFilterState *pfs) = 0;
    virtual HRESULT STDMETHODCALLTYPE RenderFile(BSTR strFilename) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddSourceFilter(BSTR strFilename, IDispatch **ppUnk) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FilterCollection(IDispatch **ppUnk) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RegFilterCollection(IDispatch **ppUnk) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopWhenReady() = 0;
};

struct IMediaPosition : IDispatch {
    // REFTIME is seconds as a double, so 1.5 here equals 15,000,000 in IMediaSeeking's 100 ns
    // units.
    virtual HRESULT STDMETHODCALLTYPE get_Duration(REFTIME *plength) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_CurrentPosition(REFTIME llTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentPosition(REFTIME *pllTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_StopTime(REFTIME *pllTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_StopTime(REFTIME llTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PrerollTime(REFTIME *pllTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_PrerollTime(REFTIME llTime) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Rate(double dRate) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Rate(double *pdRate) = 0;
    virtual HRESULT STDMETHODCALLTYPE CanSeekForward(LONG *pCanSeekForward) = 0;
    virtual HRESULT STDMETHODCALLTYPE CanSeekBackward(LONG *pCanSeekBackward) = 0;
};

// Positions are in the current time format, not fixed units: read or set the format before
// interpreting a number.
struct IMediaSeeking : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD *pCapabilities) = 0;
    // In and out: pass the wanted bits, get back those present. S_FALSE means some are missing, so
    // SUCCEEDED is not enough.
    virtual HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD *pCapabilities) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID *pFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID *pFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID *pFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID *pFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID *pFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG *pDuration) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG *pStop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG *pCurrent) = 0;
    // A null format pointer stands for the current format.
    virtual HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG *pTarget, const GUID *pTargetFormat,
                                                        LONGLONG Source, const GUID *pSourceFormat) = 0;
    // Flags apply to the two positions separately, so AM_SEEKING_NoPositioning leaves one as it
    // was. With AM_SEEKING_ReturnTime the value is overwritten with the resulting time, hence
    // pointers to variables.
    virtual HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG *pCurrent, DWORD dwCurrentFlags,
                                                   LONGLONG *pStop, DWORD dwStopFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG *pCurrent, LONGLONG *pStop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG *pEarliest, LONGLONG *pLatest) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRate(double dRate) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRate(double *pdRate) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPreroll(LONGLONG *pllPreroll) = 0;
};

struct IFileSinkFilter : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE *pmt) = 0;
    // The name is task memory that the caller frees; pmt, if given, is filled with a type whose
    // format block is the caller's too.
    virtual HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR *ppszFileName, AM_MEDIA_TYPE *pmt) = 0;
};

struct IFileSinkFilter2 : IFileSinkFilter {
    virtual HRESULT STDMETHODCALLTYPE SetMode(DWORD dwFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMode(DWORD *pdwFlags) = 0;
};

struct IAMFilterMiscFlags : IUnknown {
    virtual ULONG STDMETHODCALLTYPE GetMiscFlags() = 0;
};

struct IAMovieSetup : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Register() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unregister() = 0;
};

#else // C: the interface a host names the writer's output with.

// The entries must keep the order of the C++ interface, with the three IUnknown methods first: a
// swapped pair of like signature would compile and call the wrong function.
typedef struct IFileSinkFilterVtbl {
    HRESULT(STDMETHODCALLTYPE *QueryInterface)(IFileSinkFilter *This, REFIID riid, void **ppvObject);
    ULONG(STDMETHODCALLTYPE *AddRef)(IFileSinkFilter *This);
    ULONG(STDMETHODCALLTYPE *Release)(IFileSinkFilter *This);
    HRESULT(STDMETHODCALLTYPE *SetFileName)(IFileSinkFilter *This, LPCOLESTR pszFileName, const AM_MEDIA_TYPE *pmt);
    HRESULT(STDMETHODCALLTYPE *GetCurFile)(IFileSinkFilter *This, LPOLESTR *ppszFileName, AM_MEDIA_TYPE *pmt);
} IFileSinkFilterVtbl;
struct IFileSinkFilter {
    const IFileSinkFilterVtbl *lpVtbl;
};

#ifdef COBJMACROS
#define IFileSinkFilter_QueryInterface(This, riid, object) (This)->lpVtbl->QueryInterface(This, riid, object)
#define IFileSinkFilter_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IFileSinkFilter_Release(This) (This)->lpVtbl->Release(This)
#define IFileSinkFilter_SetFileName(This, name, type) (This)->lpVtbl->SetFileName(This, name, type)
#define IFileSinkFilter_GetCurFile(This, name, type) (This)->lpVtbl->GetCurFile(This, name, type)
#endif

#endif // __cplusplus

// ---------------------------------------------------------------------------------------------
// Identifiers (on Windows they come from the platform's libraries under the same names)

EXTERN_C const IID IID_IMediaFilter;
EXTERN_C const IID IID_IBaseFilter;
EXTERN_C const IID IID_IPin;
EXTERN_C const IID IID_IEnumPins;
EXTERN_C const IID IID_IEnumMediaTypes;
EXTERN_C const IID IID_IEnumFilters;
EXTERN_C const IID IID_IFilterGraph;
EXTERN_C const IID IID_IGraphBuilder;
EXTERN_C const IID IID_IReferenceClock;
EXTERN_C const IID IID_IMediaSample;
EXTERN_C const IID IID_IMediaSample2;
EXTERN_C const IID IID_IMemAllocator;
EXTERN_C const IID IID_IMemInputPin;
EXTERN_C const IID IID_IQualityControl;
EXTERN_C const IID IID_IMediaEventSink;
EXTERN_C const IID IID_IMediaEvent;
EXTERN_C const IID IID_IMediaEventEx;
EXTERN_C const IID IID_IMediaControl;
EXTERN_C const IID IID_IMediaPosition;
EXTERN_C const IID IID_IMediaSeeking;
EXTERN_C const IID IID_IFileSinkFilter;
EXTERN_C const IID IID_IFileSinkFilter2;
EXTERN_C const IID IID_IAMFilterMiscFlags;
EXTERN_C const IID IID_IAMovieSetup;

EXTERN_C const CLSID CLSID_MemoryAllocator;
EXTERN_C const CLSID CLSID_FilterGraph;

EXTERN_C const GUID MEDIATYPE_Audio;
EXTERN_C const GUID MEDIATYPE_Video;
EXTERN_C const GUID MEDIATYPE_Stream;
// Subtypes made from a wave tag carry it in Data1, so this one begins with WAVE_FORMAT_PCM, 1.
EXTERN_C const GUID MEDIASUBTYPE_PCM;
EXTERN_C const GUID MEDIASUBTYPE_IEEE_FLOAT;
EXTERN_C const GUID MEDIASUBTYPE_WAVE;
EXTERN_C const GUID FORMAT_WaveFormatEx;
EXTERN_C const GUID FORMAT_None;

EXTERN_C const GUID TIME_FORMAT_NONE;
EXTERN_C const GUID TIME_FORMAT_FRAME;
EXTERN_C const GUID TIME_FORMAT_BYTE;
EXTERN_C const GUID TIME_FORMAT_SAMPLE;
EXTERN_C const GUID TIME_FORMAT_FIELD;
// The 100 ns units of REFERENCE_TIME: one second is 10,000,000.
EXTERN_C const GUID TIME_FORMAT_MEDIA_TIME;

// The platform names these for GUID_NULL.
#define MEDIATYPE_NULL GUID_NULL
#define MEDIASUBTYPE_NULL GUID_NULL
