// The DirectShow interfaces, structures, result codes, event codes and identifiers, with the
// platform's names, method order and values. Methods the platform declares with a 32-bit
// "long" take LONG here, which is 32-bit on both targets.
#pragma once

#include "com.h"
#include "dispatch.h"

// ---------------------------------------------------------------------------------------------
// Basic types and constants

using HEVENT = DWORD_PTR;
using HSEMAPHORE = DWORD_PTR;
using OAFilterState = LONG;
using OAEVENT = LONG_PTR;
using OAHWND = LONG_PTR;

// The size includes the terminator, so a pin name holds at most 127 characters.
constexpr int MAX_PIN_NAME = 128;
constexpr int MAX_FILTER_NAME = 128;
// Two braces, 32 hex digits and four hyphens make 38 characters; the terminator is the 39th.
constexpr int CHARS_IN_GUID = 39;

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

// Filters move between stopped and running through paused, so a change that skips a state still
// passes through the middle one.
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

enum QualityMessageType { Famine = 0, Flood = 1 };

// Filter merits, as the filter mapper orders them.
enum {
    // Graph builders try higher merits first and consider just those above MERIT_DO_NOT_USE. Both
    // compressor values lie below it, so compressors are not inserted automatically either.
    MERIT_PREFERRED = 0x800000,
    MERIT_NORMAL = 0x600000,
    MERIT_UNLIKELY = 0x400000,
    MERIT_DO_NOT_USE = 0x200000,
    MERIT_SW_COMPRESSOR = 0x100000,
    MERIT_HW_COMPRESSOR = 0x100050,
};

// Bits for the ULONG that IAMFilterMiscFlags::GetMiscFlags returns, not an HRESULT.
enum AM_FILTER_MISC_FLAGS {
    AM_FILTER_MISC_FLAGS_IS_RENDERER = 0x1,
    AM_FILTER_MISC_FLAGS_IS_SOURCE = 0x2,
};

// IMediaSeeking::SetPositions flags.
enum AM_SEEKING_SeekingFlags {
    AM_SEEKING_NoPositioning = 0x0,
    AM_SEEKING_AbsolutePositioning = 0x1,
    AM_SEEKING_RelativePositioning = 0x2,
    // Both low bits set, so testing flags & AM_SEEKING_AbsolutePositioning would match this mode
    // too. Mask with AM_SEEKING_PositioningBitsMask and compare the result for equality: 0x7 & 0x3
    // is 0x3, incremental with a key frame seek.
    AM_SEEKING_IncrementalPositioning = 0x3,
    AM_SEEKING_PositioningBitsMask = 0x3,
    AM_SEEKING_SeekToKeyFrame = 0x4,
    // Asks SetPositions to write the resulting positions back as reference times, which is why its
    // position arguments are pointers to non-const.
    AM_SEEKING_ReturnTime = 0x8,
    // At the end of such a seek the source raises EC_END_OF_SEGMENT in place of ending the stream,
    // so a host that waits for EC_COMPLETE alone would keep waiting.
    AM_SEEKING_Segment = 0x10,
    AM_SEEKING_NoFlush = 0x20,
};

// IMediaSeeking::GetCapabilities bits.
enum AM_SEEKING_SEEKING_CAPABILITIES {
    AM_SEEKING_CanSeekAbsolute = 0x1,
    AM_SEEKING_CanSeekForwards = 0x2,
    AM_SEEKING_CanSeekBackwards = 0x4,
    AM_SEEKING_CanGetCurrentPos = 0x8,
    AM_SEEKING_CanGetStopPos = 0x10,
    AM_SEEKING_CanGetDuration = 0x20,
    AM_SEEKING_CanPlayBackwards = 0x40,
    AM_SEEKING_CanDoSegments = 0x80,
    AM_SEEKING_Source = 0x100,
};

// IMemAllocator::GetBuffer flags.
enum {
    AM_GBF_PREVFRAMESKIPPED = 0x1,
    AM_GBF_NOTASYNCPOINT = 0x2,
    // With this flag GetBuffer fails with VFW_E_TIMEOUT when no buffer is free, instead of
    // blocking.
    AM_GBF_NOWAIT = 0x4,
    AM_GBF_NODDSURFACELOCK = 0x8,
};

// AM_SAMPLE2_PROPERTIES::dwSampleFlags bits.
enum tagAM_SAMPLE_PROPERTY_FLAGS {
    AM_SAMPLE_SPLICEPOINT = 0x1,
    AM_SAMPLE_PREROLL = 0x2,
    AM_SAMPLE_DATADISCONTINUITY = 0x4,
    AM_SAMPLE_TYPECHANGED = 0x8,
    // Covers the start time; the stop time has its own bit. A sample with both carries 0x110, one
    // with just a start 0x10, and tStop must then not be read.
    AM_SAMPLE_TIMEVALID = 0x10,
    AM_SAMPLE_TIMEDISCONTINUITY = 0x40,
    AM_SAMPLE_FLUSH_ON_PAUSE = 0x80,
    AM_SAMPLE_STOPVALID = 0x100,
    AM_SAMPLE_ENDOFSTREAM = 0x200,
    // These last two are values for dwStreamId, not bits of dwSampleFlags; as a flag,
    // AM_STREAM_CONTROL would be mistaken for AM_SAMPLE_SPLICEPOINT.
    AM_STREAM_MEDIA = 0,
    AM_STREAM_CONTROL = 1,
};

// ---------------------------------------------------------------------------------------------
// Result codes

constexpr HRESULT VFW_S_NO_MORE_ITEMS = 0x00040103;
// Differs from VFW_E_DUPLICATE_NAME just in the severity bit. AddFilter reports this one when it
// did add the filter, but under a changed name.
constexpr HRESULT VFW_S_DUPLICATE_NAME = 0x0004022D;
// The state change is still under way. It is a success code, so a check with FAILED does not
// notice it.
constexpr HRESULT VFW_S_STATE_INTERMEDIATE = 0x00040237;
constexpr HRESULT VFW_S_PARTIAL_RENDER = 0x00040242;
constexpr HRESULT VFW_S_SOME_DATA_IGNORED = 0x00040245;
constexpr HRESULT VFW_S_CONNECTIONS_DEFERRED = 0x00040246;
constexpr HRESULT VFW_S_RESOURCE_NOT_NEEDED = 0x00040250;
constexpr HRESULT VFW_S_MEDIA_TYPE_IGNORED = 0x00040254;
// Returned by GetState for a paused filter that delivers no data while paused, such as a live
// source; waiting longer for it to cue would not help.
constexpr HRESULT VFW_S_CANT_CUE = 0x00040268;
constexpr HRESULT VFW_S_NO_STOP_TIME = 0x00040270;

// These codes use the interface-specific facility (0x8004....), whose meaning depends on the
// interface that returned them; the same number from a different component may mean something
// else.
constexpr HRESULT VFW_E_INVALIDMEDIATYPE = static_cast<HRESULT>(0x80040200);
constexpr HRESULT VFW_E_INVALIDSUBTYPE = static_cast<HRESULT>(0x80040201);
constexpr HRESULT VFW_E_NEED_OWNER = static_cast<HRESULT>(0x80040202);
// The set being enumerated changed after the enumerator was made. Call Reset and start over,
// dropping what was collected so far.
constexpr HRESULT VFW_E_ENUM_OUT_OF_SYNC = static_cast<HRESULT>(0x80040203);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204);
constexpr HRESULT VFW_E_FILTER_ACTIVE = static_cast<HRESULT>(0x80040205);
constexpr HRESULT VFW_E_NO_TYPES = static_cast<HRESULT>(0x80040206);
constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = static_cast<HRESULT>(0x80040207);
constexpr HRESULT VFW_E_INVALID_DIRECTION = static_cast<HRESULT>(0x80040208);
constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209);
constexpr HRESULT VFW_E_NO_ALLOCATOR = static_cast<HRESULT>(0x8004020A);
constexpr HRESULT VFW_E_RUNTIME_ERROR = static_cast<HRESULT>(0x8004020B);
constexpr HRESULT VFW_E_BUFFER_NOTSET = static_cast<HRESULT>(0x8004020C);
constexpr HRESULT VFW_E_BUFFER_OVERFLOW = static_cast<HRESULT>(0x8004020D);
constexpr HRESULT VFW_E_BADALIGN = static_cast<HRESULT>(0x8004020E);
constexpr HRESULT VFW_E_ALREADY_COMMITTED = static_cast<HRESULT>(0x8004020F);
constexpr HRESULT VFW_E_BUFFERS_OUTSTANDING = static_cast<HRESULT>(0x80040210);
constexpr HRESULT VFW_E_NOT_COMMITTED = static_cast<HRESULT>(0x80040211);
constexpr HRESULT VFW_E_SIZENOTSET = static_cast<HRESULT>(0x80040212);
constexpr HRESULT VFW_E_NO_CLOCK = static_cast<HRESULT>(0x80040213);
constexpr HRESULT VFW_E_NO_SINK = static_cast<HRESULT>(0x80040214);
constexpr HRESULT VFW_E_NO_INTERFACE = static_cast<HRESULT>(0x80040215);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216);
constexpr HRESULT VFW_E_CANNOT_CONNECT = static_cast<HRESULT>(0x80040217);
constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218);
constexpr HRESULT VFW_E_CHANGING_FORMAT = static_cast<HRESULT>(0x80040219);
constexpr HRESULT VFW_E_STATE_CHANGED = static_cast<HRESULT>(0x80040223);
constexpr HRESULT VFW_E_NOT_STOPPED = static_cast<HRESULT>(0x80040224);
constexpr HRESULT VFW_E_NOT_PAUSED = static_cast<HRESULT>(0x80040225);
constexpr HRESULT VFW_E_NOT_RUNNING = static_cast<HRESULT>(0x80040226);
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227);
constexpr HRESULT VFW_E_START_TIME_AFTER_END = static_cast<HRESULT>(0x80040228);
constexpr HRESULT VFW_E_INVALID_RECT = static_cast<HRESULT>(0x80040229);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = static_cast<HRESULT>(0x8004022A);
constexpr HRESULT VFW_E_SAMPLE_REJECTED = static_cast<HRESULT>(0x8004022B);
constexpr HRESULT VFW_E_SAMPLE_REJECTED_EOS = static_cast<HRESULT>(0x8004022C);
constexpr HRESULT VFW_E_DUPLICATE_NAME = static_cast<HRESULT>(0x8004022D);
constexpr HRESULT VFW_E_TIMEOUT = static_cast<HRESULT>(0x8004022E);
constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = static_cast<HRESULT>(0x8004022F);
constexpr HRESULT VFW_E_ENUM_OUT_OF_RANGE = static_cast<HRESULT>(0x80040230);
constexpr HRESULT VFW_E_CIRCULAR_GRAPH = static_cast<HRESULT>(0x80040231);
constexpr HRESULT VFW_E_NOT_ALLOWED_TO_SAVE = static_cast<HRESULT>(0x80040232);
constexpr HRESULT VFW_E_TIME_ALREADY_PASSED = static_cast<HRESULT>(0x80040233);
constexpr HRESULT VFW_E_ALREADY_CANCELLED = static_cast<HRESULT>(0x80040234);
constexpr HRESULT VFW_E_CORRUPT_GRAPH_FILE = static_cast<HRESULT>(0x80040235);
constexpr HRESULT VFW_E_ADVISE_ALREADY_SET = static_cast<HRESULT>(0x80040236);
constexpr HRESULT VFW_E_NO_ADVISE_SET = static_cast<HRESULT>(0x80040239);
constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = static_cast<HRESULT>(0x80040240);
constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = static_cast<HRESULT>(0x80040249);
constexpr HRESULT VFW_E_MEDIA_TIME_NOT_SET = static_cast<HRESULT>(0x80040251);

// ---------------------------------------------------------------------------------------------
// Event codes

constexpr LONG EC_SYSTEMBASE = 0x00;
// Codes from here up are free for applications; lower ones are reserved for the system.
constexpr LONG EC_USER = 0x8000;
// Each renderer raises its own when its stream has ended. A filter graph manager gathers them into
// one, whereas CHostGraph records each, so a host with two renderers has to wait for a count of 2.
constexpr LONG EC_COMPLETE = 0x01;
constexpr LONG EC_USERABORT = 0x02;
// The first parameter is the HRESULT that stopped the stream. No EC_COMPLETE need follow, so a
// wait should name both codes.
constexpr LONG EC_ERRORABORT = 0x03;
constexpr LONG EC_TIME = 0x04;
constexpr LONG EC_REPAINT = 0x05;
constexpr LONG EC_STREAM_ERROR_STOPPED = 0x06;
constexpr LONG EC_STREAM_ERROR_STILLPLAYING = 0x07;
constexpr LONG EC_ERROR_STILLPLAYING = 0x08;
constexpr LONG EC_PALETTE_CHANGED = 0x09;
constexpr LONG EC_VIDEO_SIZE_CHANGED = 0x0A;
constexpr LONG EC_QUALITY_CHANGE = 0x0B;
constexpr LONG EC_SHUTTING_DOWN = 0x0C;
constexpr LONG EC_CLOCK_CHANGED = 0x0D;
constexpr LONG EC_PAUSED = 0x0E;
constexpr LONG EC_OPENING_FILE = 0x10;
constexpr LONG EC_BUFFERING_DATA = 0x11;
constexpr LONG EC_FULLSCREEN_LOST = 0x12;
constexpr LONG EC_ACTIVATE = 0x13;
constexpr LONG EC_NEED_RESTART = 0x14;
constexpr LONG EC_WINDOW_DESTROYED = 0x15;
constexpr LONG EC_DISPLAY_CHANGED = 0x16;
constexpr LONG EC_STARVATION = 0x17;
// Both parameters are BSTRs, which the receiver has to free; see IMediaEvent::FreeEventParams.
constexpr LONG EC_OLE_EVENT = 0x18;
constexpr LONG EC_NOTIFY_WINDOW = 0x19;
constexpr LONG EC_STREAM_CONTROL_STOPPED = 0x1A;
constexpr LONG EC_STREAM_CONTROL_STARTED = 0x1B;
constexpr LONG EC_END_OF_SEGMENT = 0x1C;
constexpr LONG EC_SEGMENT_STARTED = 0x1D;
constexpr LONG EC_LENGTH_CHANGED = 0x1E;
constexpr LONG EC_STEP_COMPLETE = 0x24;
constexpr LONG EC_STATE_CHANGE = 0x32;
constexpr LONG EC_ERRORABORTEX = 0x45;
constexpr LONG EC_GRAPH_CHANGED = 0x50;
constexpr LONG EC_CLOCK_UNSET = 0x51;

// ---------------------------------------------------------------------------------------------
// Structures

struct IBaseFilter;
// The structures below and the interfaces after them refer to each other; pointers to incomplete
// types are enough to break the circle.
struct IFilterGraph;
struct IPin;
struct IMediaSample;

// Plain assignment copies the pbFormat and pUnk pointers without duplicating what they own. A real
// copy needs a new CoTaskMemAlloc block and an AddRef on pUnk, or both copies would free the same
// memory.
struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples;
    BOOL bTemporalCompression;
    // Meaningful when bFixedSizeSamples is set; for 16-bit stereo PCM it is 4, one block.
    ULONG lSampleSize;
    // Says which structure pbFormat points to, so it must be checked before the cast.
    GUID formattype;
    IUnknown *pUnk;
    // For FORMAT_WaveFormatEx check that this is at least 18, and at least 18 + cbSize, before
    // reading the format: a WAVEFORMATEXTENSIBLE gives 40.
    ULONG cbFormat;
    BYTE *pbFormat;
};

struct ALLOCATOR_PROPERTIES {
    LONG cBuffers;
    // Excludes the prefix: with cbPrefix 16 and cbBuffer 4096 each buffer takes at least 4112
    // bytes.
    LONG cbBuffer;
    LONG cbAlign;
    // Bytes reserved in front of the address that GetPointer returns, where a filter can put a
    // header without moving the data.
    LONG cbPrefix;
};

struct PIN_INFO {
    // QueryPinInfo adds a reference to a non-null filter here; the caller releases it, or the
    // filter leaks.
    IBaseFilter *pFilter;
    PIN_DIRECTION dir;
    WCHAR achName[MAX_PIN_NAME];
};

struct FILTER_INFO {
    WCHAR achName[MAX_FILTER_NAME];
    // Null while the filter is in no graph; otherwise QueryFilterInfo has added a reference that
    // the caller must release.
    IFilterGraph *pGraph;
};

struct Quality {
    QualityMessageType Type;
    // In thousandths of the current rate: 1000 asks for no change, 800 for 80 percent of the data.
    LONG Proportion;
    // In units of 100 nanoseconds, so 10,000 is one millisecond; a negative value means the sample
    // came early.
    REFERENCE_TIME Late;
    REFERENCE_TIME TimeStamp;
};

struct AM_SAMPLE2_PROPERTIES {
    // The number of bytes of this structure that are filled in, which lets callers work with just
    // a leading part of it.
    DWORD cbData;
    DWORD dwTypeSpecificFlags;
    DWORD dwSampleFlags;
    // Valid bytes in the buffer, at most cbBuffer.
    LONG lActual;
    REFERENCE_TIME tStart;
    REFERENCE_TIME tStop;
    DWORD dwStreamId;
    AM_MEDIA_TYPE *pMediaType;
    BYTE *pbBuffer;
    LONG cbBuffer;
};

// ---------------------------------------------------------------------------------------------
// Interfaces

struct IPersist : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID *pClassID) = 0;
};

struct IEnumMediaTypes : IUnknown {
    // S_OK means the full number was delivered, S_FALSE fewer, so a loop must test for S_OK and
    // not use SUCCEEDED. pcFetched may be null just when one item is asked for. The caller frees
    // each type returned: its format block, its pUnk and the structure itself.
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG cMediaTypes, AM_MEDIA_TYPE **ppMediaTypes,
                                           ULONG *pcFetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG cMediaTypes) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes **ppEnum) = 0;
};

struct IPin : IUnknown {
    // Called on the output pin, which settles a type and then calls ReceiveConnection on the input
    // pin. If that refuses, the output pin can try another type or fail.
    virtual HRESULT STDMETHODCALLTYPE Connect(IPin *pReceivePin, const AM_MEDIA_TYPE *pmt) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin *pConnector, const AM_MEDIA_TYPE *pmt) = 0;
    // Clears this pin's side alone; the peer still counts itself as connected until its own
    // Disconnect is called.
    virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
    // Adds a reference for the caller; a pin with no peer answers VFW_E_NOT_CONNECTED.
    virtual HRESULT STDMETHODCALLTYPE ConnectedTo(IPin **pPin) = 0;
    // Fills in the caller's structure with a copy, so the caller frees the format block but not
    // the structure.
    virtual HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE *pmt) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO *pInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION *pPinDir) = 0;
    // The string is CoTaskMem memory that the caller frees, as CCoTaskMemString does.
    // IBaseFilter::FindPin turns the same string back into the pin.
    virtual HRESULT STDMETHODCALLTYPE QueryId(LPWSTR *Id) = 0;
    // Refusal may come as S_FALSE, which SUCCEEDED lets through; just S_OK means the type is
    // acceptable.
    virtual HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE *pmt) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes **ppEnum) = 0;
    // nPin goes in as the array's capacity and comes out as the count. E_NOTIMPL is a normal
    // answer: each input pin then feeds all the output pins.
    virtual HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin **apPin, ULONG *nPin) = 0;
    // Sent to input pins, in order after the last sample; a filter passes it on after delivering
    // what it still holds.
    virtual HRESULT STDMETHODCALLTYPE EndOfStream() = 0;
    // Arrives out of order with the data, so that a Receive blocked downstream is freed. From here
    // to EndFlush the pin refuses samples, and queued ones are discarded.
    virtual HRESULT STDMETHODCALLTYPE BeginFlush() = 0;
    virtual HRESULT STDMETHODCALLTYPE EndFlush() = 0;
    // Comes before the samples it applies to; their time stamps count from tStart, so a filter
    // that buffers data must keep the order of the two.
    virtual HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                                 double dRate) = 0;
};

struct IEnumPins : IUnknown {
    // Each pin returned carries a reference for the caller to release.
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG cPins, IPin **ppPins, ULONG *pcFetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG cPins) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumPins **ppEnum) = 0;
};

struct IReferenceClock : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME *pTime) = 0;
    // One-shot: the event is signalled when the clock reaches baseTime + streamTime, so 50,000,000
    // and 20,000,000 mean clock time 70,000,000.
    virtual HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime,
                                                 HEVENT hEvent, DWORD_PTR *pdwAdviseCookie) = 0;
    // Keeps releasing the semaphore each period until Unadvise is called with the cookie, so the
    // cookie must be kept.
    virtual HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME startTime,
                                                     REFERENCE_TIME periodTime,
                                                     HSEMAPHORE hSemaphore,
                                                     DWORD_PTR *pdwAdviseCookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR dwAdviseCookie) = 0;
};

struct IMediaFilter : IPersist {
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    // May return S_FALSE while the change is still completing; a renderer typically does so until
    // its first sample arrives. GetState waits for the outcome.
    virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
    // tStart is the clock time at which stream time is zero: with tStart 5,000,000, a sample
    // stamped 10,000,000 is due at 15,000,000.
    virtual HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME tStart) = 0;
    // Waits up to the given milliseconds for a pending change, and answers
    // VFW_S_STATE_INTERMEDIATE if it has not finished.
    virtual HRESULT STDMETHODCALLTYPE GetState(DWORD dwMilliSecsTimeout, FILTER_STATE *State) = 0;
    // Null means no clock: renderers then handle samples as they arrive instead of waiting for
    // their time.
    virtual HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock *pClock) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock **pClock) = 0;
};

// Single inheritance stacks the method tables: 3 slots from IUnknown, 1 from IPersist, 6 from
// IMediaFilter and 5 here, 15 in all. Inserting or moving a method in a base shifts each slot
// after it.
struct IBaseFilter : IMediaFilter {
    virtual HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins **ppEnum) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR Id, IPin **ppPin) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO *pInfo) = 0;
    // The filter keeps the graph pointer without a reference, since the graph already holds one on
    // the filter and the two would keep each other alive. That is why the graph must call this
    // with nulls before it goes.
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
    virtual HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter *pFilter, LPCWSTR pName) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter *pFilter) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters **ppEnum) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR pName, IBaseFilter **ppFilter) = 0;
    // Connects the two pins as they are, whereas IGraphBuilder::Connect may insert filters between
    // them.
    virtual HRESULT STDMETHODCALLTYPE ConnectDirect(IPin *ppinOut, IPin *ppinIn,
                                                    const AM_MEDIA_TYPE *pmt) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reconnect(IPin *ppin) = 0;
    // Works on one end; to break a connection, call it for both pins.
    virtual HRESULT STDMETHODCALLTYPE Disconnect(IPin *ppin) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() = 0;
};

struct IGraphBuilder : IFilterGraph {
    virtual HRESULT STDMETHODCALLTYPE Connect(IPin *ppinOut, IPin *ppinIn) = 0;
    virtual HRESULT STDMETHODCALLTYPE Render(IPin *ppinOut) = 0;
    virtual HRESULT STDMETHODCALLTYPE RenderFile(LPCWSTR lpcwstrFile, LPCWSTR lpcwstrPlayList) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddSourceFilter(LPCWSTR lpcwstrFileName,
                                                      LPCWSTR lpcwstrFilterName,
                                                      IBaseFilter **ppFilter) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLogFile(DWORD_PTR hFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE Abort() = 0;
    // Polled during long operations: S_FALSE after Abort tells the caller to give up.
    virtual HRESULT STDMETHODCALLTYPE ShouldOperationContinue() = 0;
};

struct IMediaSample : IUnknown {
    // The memory belongs to the sample and is valid just while a reference on the sample is held.
    virtual HRESULT STDMETHODCALLTYPE GetPointer(BYTE **ppBuffer) = 0;
    // Returns the capacity directly, not an HRESULT; GetActualDataLength likewise returns the
    // valid bytes.
    virtual LONG STDMETHODCALLTYPE GetSize() = 0;
    // With a start but no stop time it returns VFW_S_NO_STOP_TIME, a success code; with neither,
    // VFW_E_SAMPLE_TIME_NOT_SET.
    virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME *pTimeStart, REFERENCE_TIME *pTimeEnd) = 0;
    // Null pointers clear the times, which matters because samples are reused from a pool.
    virtual HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME *pTimeStart, REFERENCE_TIME *pTimeEnd) = 0;
    // The answer is S_OK or S_FALSE, both successes, so compare with S_OK; IsPreroll and
    // IsDiscontinuity work the same way.
    virtual HRESULT STDMETHODCALLTYPE IsSyncPoint() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL bIsSyncPoint) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsPreroll() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreroll(BOOL bIsPreroll) = 0;
    virtual LONG STDMETHODCALLTYPE GetActualDataLength() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG length) = 0;
    // S_FALSE with a null type when the format has not changed since the previous sample;
    // otherwise the caller frees the copy.
    virtual HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE **ppMediaType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE *pMediaType) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsDiscontinuity() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL bDiscontinuity) = 0;
    // Positions within the source, such as frame numbers, independent of the presentation times of
    // GetTime.
    virtual HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG *pTimeStart, LONGLONG *pTimeEnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG *pTimeStart, LONGLONG *pTimeEnd) = 0;
};

struct IMediaSample2 : IMediaSample {
    virtual HRESULT STDMETHODCALLTYPE GetProperties(DWORD cbProperties, BYTE *pbProperties) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProperties(DWORD cbProperties, const BYTE *pbProperties) = 0;
};

struct IMemAllocator : IUnknown {
    // What was granted comes back in pActual and may differ from the request, so check it before
    // relying on the size. The allocator must be decommitted with no buffers outstanding.
    virtual HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES *pRequest,
                                                    ALLOCATOR_PROPERTIES *pActual) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES *pProps) = 0;
    virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
    // Wakes threads blocked in GetBuffer, which then fail with VFW_E_NOT_COMMITTED. Stopping a
    // filter depends on this, as its streaming thread may be waiting there.
    virtual HRESULT STDMETHODCALLTYPE Decommit() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample **ppBuffer, REFERENCE_TIME *pStartTime,
                                                REFERENCE_TIME *pEndTime, DWORD dwFlags) = 0;
    // Called by the sample when its last reference goes; other code returns a buffer by releasing
    // the sample.
    virtual HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample *pBuffer) = 0;
};

struct IMemInputPin : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator **ppAllocator) = 0;
    // The output pin makes the final choice of allocator and announces it here. With bReadOnly set
    // the samples must not be changed in place.
    virtual HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator *pAllocator, BOOL bReadOnly) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES *pProps) = 0;
    // S_FALSE asks the sender to stop sending, although it is a success code. A receiver that
    // keeps the sample after returning needs its own reference.
    virtual HRESULT STDMETHODCALLTYPE Receive(IMediaSample *pSample) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample **pSamples, LONG nSamples,
                                                      LONG *nSamplesProcessed) = 0;
    // S_OK means Receive may block, S_FALSE that it will not; a sender can use this to decide
    // whether it needs its own thread.
    virtual HRESULT STDMETHODCALLTYPE ReceiveCanBlock() = 0;
};

struct IQualityControl : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Notify(IBaseFilter *pSelf, Quality q) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSink(IQualityControl *piqc) = 0;
};

struct IMediaEventSink : IUnknown {
    // Filters call this from their streaming threads, so an implementation must be thread-safe and
    // return quickly.
    virtual HRESULT STDMETHODCALLTYPE Notify(LONG EventCode, LONG_PTR EventParam1,
                                             LONG_PTR EventParam2) = 0;
};

struct IMediaEvent : IDispatch {
    virtual HRESULT STDMETHODCALLTYPE GetEventHandle(OAEVENT *hEvent) = 0;
    // Each event taken out must go to FreeEventParams with the same three values, since some
    // parameters own strings or references.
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
    // Pauses, lets the filters cue data, then stops, so that a seek made while stopped shows its
    // new frame.
    virtual HRESULT STDMETHODCALLTYPE StopWhenReady() = 0;
};

// Times here are REFTIME, seconds as a double: 1.5 corresponds to 15,000,000 in REFERENCE_TIME
// units.
struct IMediaPosition : IDispatch {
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

struct IMediaSeeking : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD *pCapabilities) = 0;
    // Reduces the mask to the capabilities present: S_OK for all of those asked for, S_FALSE for
    // some.
    virtual HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD *pCapabilities) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID *pFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID *pFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID *pFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID *pFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID *pFormat) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG *pDuration) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG *pStop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG *pCurrent) = 0;
    // A null format pointer stands for the current time format.
    virtual HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG *pTarget, const GUID *pTargetFormat,
                                                        LONGLONG Source, const GUID *pSourceFormat) = 0;
    // Each position has its own flags, so one can move while the other passes
    // AM_SEEKING_NoPositioning.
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
    // The name is a CoTaskMem copy that the caller frees.
    virtual HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR *ppszFileName, AM_MEDIA_TYPE *pmt) = 0;
};

struct IAMFilterMiscFlags : IUnknown {
    virtual ULONG STDMETHODCALLTYPE GetMiscFlags() = 0;
};

struct IAMovieSetup : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Register() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unregister() = 0;
};

// ---------------------------------------------------------------------------------------------
// Identifiers (on Windows they come from the platform's libraries under the same names)

extern "C" const IID IID_IPersist;
// Declarations without values: whichever file or library defines them must use C linkage too, or
// the names will not match at link time.
extern "C" const IID IID_IMediaFilter;
extern "C" const IID IID_IBaseFilter;
extern "C" const IID IID_IPin;
extern "C" const IID IID_IEnumPins;
extern "C" const IID IID_IEnumMediaTypes;
extern "C" const IID IID_IEnumFilters;
extern "C" const IID IID_IFilterGraph;
extern "C" const IID IID_IGraphBuilder;
extern "C" const IID IID_IReferenceClock;
extern "C" const IID IID_IMediaSample;
extern "C" const IID IID_IMediaSample2;
extern "C" const IID IID_IMemAllocator;
extern "C" const IID IID_IMemInputPin;
extern "C" const IID IID_IQualityControl;
extern "C" const IID IID_IMediaEventSink;
extern "C" const IID IID_IMediaEvent;
extern "C" const IID IID_IMediaEventEx;
extern "C" const IID IID_IMediaControl;
extern "C" const IID IID_IMediaPosition;
extern "C" const IID IID_IMediaSeeking;
extern "C" const IID IID_IFileSinkFilter;
extern "C" const IID IID_IAMFilterMiscFlags;
extern "C" const IID IID_IAMovieSetup;

extern "C" const CLSID CLSID_MemoryAllocator;
extern "C" const CLSID CLSID_FilterGraph;

extern "C" const GUID MEDIATYPE_Audio;
extern "C" const GUID MEDIATYPE_Video;
extern "C" const GUID MEDIATYPE_Stream;
// Its Data1 is the wave format tag, 1 for PCM and 3 for IEEE float, over a common remainder; the
// same GUIDs serve as WAVEFORMATEXTENSIBLE::SubFormat.
extern "C" const GUID MEDIASUBTYPE_PCM;
extern "C" const GUID MEDIASUBTYPE_IEEE_FLOAT;
extern "C" const GUID MEDIASUBTYPE_WAVE;
extern "C" const GUID FORMAT_WaveFormatEx;
extern "C" const GUID FORMAT_None;

extern "C" const GUID TIME_FORMAT_NONE;
extern "C" const GUID TIME_FORMAT_FRAME;
extern "C" const GUID TIME_FORMAT_BYTE;
extern "C" const GUID TIME_FORMAT_SAMPLE;
extern "C" const GUID TIME_FORMAT_FIELD;
extern "C" const GUID TIME_FORMAT_MEDIA_TIME;

// The platform names these for GUID_NULL.
constexpr GUID MEDIATYPE_NULL = GUID_NULL;
// Equal to MEDIATYPE_NULL and GUID_NULL, so a comparison cannot tell them apart; in a registered
// or partial type it acts as a wildcard, as in the module's inputTypes.
constexpr GUID MEDIASUBTYPE_NULL = GUID_NULL;
