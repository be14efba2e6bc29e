/* The WAV writer's public interfaces: the one header a host includes besides the platform's.
 *
 * A host creates the writer under CLSID_ZelvoWavWriter (through the module's class factory),
 * names the output with IFileSinkFilter, sets the range and an optional sink through
 * IWavWriterConfig (the large-file mode through IWavWriterConfig2, which extends it, and the
 * header layout and flush mode through IWavWriterConfig3, which extends that), and finishes
 * the output or reads the position through IWavWriterControl. IWavWriterInfo sets the next
 * file's tags; IWavWriterStatus tells the Win32 cause behind a file call that failed.
 * ZelvoWavWriter.idl describes the same interfaces for the type library.
 *
 * Works from C and from C++11 on:
 * - C++17: the identifiers are inline constants, nothing to define.
 * - C and C++11/14: DEFINE_GUID declares them; exactly one file of the host defines INITGUID
 *   before its first include of <windows.h> and so defines them. C calls the methods through
 *   lpVtbl or, with COBJMACROS defined, as IWavWriterConfig_SetStartTime(config, time).
 * - On Windows (mingw-w64 or Visual C++), C++ also has __uuidof(IWavWriterConfig) and IID_PPV_ARGS. */
#pragma once

#include <windows.h>
#include <mmreg.h>
#include <dshow.h>

#if defined(__cplusplus) && __cplusplus >= 201703L
#define ZELVO_WAVWRITER_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#else
#define ZELVO_WAVWRITER_GUID DEFINE_GUID
#endif

/* {6DE22A90-FCE0-4666-8AF6-F836622FF7CD} */
ZELVO_WAVWRITER_GUID(CLSID_ZelvoWavWriter, 0x6DE22A90, 0xFCE0, 0x4666, 0x8A, 0xF6, 0xF8, 0x36, 0x62, 0x2F, 0xF7, 0xCD);
/* {E0154938-E77C-48BB-8190-3BE4F7C2C8B0} */
ZELVO_WAVWRITER_GUID(IID_IWavWriterControl, 0xE0154938, 0xE77C, 0x48BB, 0x81, 0x90, 0x3B, 0xE4, 0xF7, 0xC2, 0xC8, 0xB0);
/* {D92E6C95-482E-4327-9232-33A2A839177F} */
ZELVO_WAVWRITER_GUID(IID_IWavWriterConfig, 0xD92E6C95, 0x482E, 0x4327, 0x92, 0x32, 0x33, 0xA2, 0xA8, 0x39, 0x17, 0x7F);
/* {7C5ECE6E-EA34-4D9B-8510-8D4FA1E8968E} */
ZELVO_WAVWRITER_GUID(IID_IWavWriterSink, 0x7C5ECE6E, 0xEA34, 0x4D9B, 0x85, 0x10, 0x8D, 0x4F, 0xA1, 0xE8, 0x96, 0x8E);
/* {A3FF2E11-DA83-4FC6-B5EB-02F6754B1406} */
ZELVO_WAVWRITER_GUID(IID_IWavWriterConfig2, 0xA3FF2E11, 0xDA83, 0x4FC6, 0xB5, 0xEB, 0x02, 0xF6, 0x75, 0x4B, 0x14, 0x06);
/* {D4540B3B-764E-4D2B-8C82-0F229B60FC17} */
ZELVO_WAVWRITER_GUID(IID_IWavWriterConfig3, 0xD4540B3B, 0x764E, 0x4D2B, 0x8C, 0x82, 0x0F, 0x22, 0x9B, 0x60, 0xFC, 0x17);
/* {C72A9C37-CDC0-40D7-B6B7-1E967714430F} */
ZELVO_WAVWRITER_GUID(IID_IWavWriterInfo, 0xC72A9C37, 0xCDC0, 0x40D7, 0xB6, 0xB7, 0x1E, 0x96, 0x77, 0x14, 0x43, 0x0F);
/* {FDA69AFF-D511-4F1C-AC7F-CCE26B120B4F} */
ZELVO_WAVWRITER_GUID(IID_IWavWriterStatus, 0xFDA69AFF, 0xD511, 0x4F1C, 0xAC, 0x7F, 0xCC, 0xE2, 0x6B, 0x12, 0x0B, 0x4F);

#undef ZELVO_WAVWRITER_GUID

/* The large-file modes of IWavWriterConfig2::SetLargeFileMode.
 * ZELVO_LARGE_FILE_WAV (0, the default): the canonical 44-byte header; a file takes at most
 *   4,294,967,258 data bytes, and a write past them fails with ERROR_FILE_TOO_LARGE.
 * ZELVO_LARGE_FILE_RF64 (1, RF64 when needed): an 80-byte header with a "JUNK" chunk between
 *   "WAVE" and "fmt ", the data at offset 80: a plain WAV file every reader reads while the data
 *   stays within 4,294,967,222 bytes; past them the file becomes RF64 (EBU Tech 3306): "RF64"
 *   for "RIFF", the "JUNK" chunk turned into "ds64" with the 64-bit RIFF size, data size and
 *   sample count, and the 32-bit sizes 0xFFFFFFFF. A file that stays under the limit is never
 *   RF64. While the file grows its header stays valid in either form, also across the change. */
enum { ZELVO_LARGE_FILE_WAV = 0, ZELVO_LARGE_FILE_RF64 = 1 };

/* The header layouts of IWavWriterConfig3::SetHeaderLayout. Data of odd length is followed by
 * a pad byte in either, which the RIFF size counts and the data size does not.
 * ZELVO_HEADER_LAYOUT_CANONICAL (0, the default): the 16-byte "fmt " chunk of the plain tag,
 *   WAVE_FORMAT_PCM or WAVE_FORMAT_IEEE_FLOAT, whatever the connection's block; the data at
 *   offset 44 (80 in large-file mode 1).
 * ZELVO_HEADER_LAYOUT_STREAM (1, the stream's own format): a 40-byte WAVE_FORMAT_EXTENSIBLE
 *   "fmt " (cbSize 22, the connection's channel mask, valid bits and sub-format, PCM or IEEE
 *   float) when the connection is extensible, has more than two channels, integer samples of
 *   more than 16 bits or valid bits below the container (a plain connection gets mask 0, no
 *   speaker assignment); otherwise the 16-byte PCM "fmt ", or for float an 18-byte one
 *   (cbSize 0). Every float or extensible file carries a "fact" chunk with the sample count,
 *   kept up to date with the sizes (0xFFFFFFFF once an RF64 file's "ds64" holds the count). The
 *   data follows the chunks before it: a host finds it as readers do. */
enum { ZELVO_HEADER_LAYOUT_CANONICAL = 0, ZELVO_HEADER_LAYOUT_STREAM = 1 };

/* The flush modes of IWavWriterConfig3::SetFlushMode.
 * ZELVO_FLUSH_NONE (0, the default): nothing is flushed to the device; the header stays valid
 *   if the writer's process dies, but after a power cut the file holds whatever the platform
 *   had written back.
 * ZELVO_FLUSH_DURABLE (1): before each header update the data written since the last one is
 *   flushed to the device (FlushFileBuffers), then the header is written and flushed, and
 *   Finish returns only when everything is on the device. A failed flush fails the stream as
 *   a failed write does, and the header keeps the last size that was on the device: after a
 *   power cut the file is a valid WAV file that claims no byte the device lacks. Devices and
 *   pipes named as the output are not flushed. */
enum { ZELVO_FLUSH_NONE = 0, ZELVO_FLUSH_DURABLE = 1 };

#ifdef __cplusplus

/* Finishes the output at once and reports how far the stream has been consumed. */
struct IWavWriterControl : public IUnknown {
    /* Completes the output: the file gets its final header and is closed (an output without
     * data is deleted), or the sink is closed. Nothing is left to finish afterwards. */
    virtual HRESULT STDMETHODCALLTYPE Finish() = 0;
    /* Bytes of the incoming stream consumed so far (skipped before the range or delivered). */
    virtual HRESULT STDMETHODCALLTYPE GetPosition(LONGLONG *position) = 0;
};

/* The sink a host installs to receive the range's raw sample bytes instead of a WAV file.
 * The writer calls Open (mode 1 and the file name, when one is set), Write and Close; the
 * other methods only hold their places. It calls them in the sink's own apartment: on its own
 * thread for a sink of a single-threaded apartment, which must then dispatch messages while
 * the stream flows (module/README.md). */
struct IWavWriterSink : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX *format) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX *format) = 0;
    virtual HRESULT STDMETHODCALLTYPE Open(LONG mode, BSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE Seek(LONGLONG offset, DWORD origin, LONGLONG *position) = 0;
    virtual HRESULT STDMETHODCALLTYPE Tell(LONGLONG *position) = 0;
    virtual HRESULT STDMETHODCALLTYPE Read(LONG count, BYTE *data, LONG *done) = 0;
    virtual HRESULT STDMETHODCALLTYPE Flush() = 0;
    /* The bytes are valid only during the call. */
    virtual HRESULT STDMETHODCALLTYPE Write(LONG count, const BYTE *data, LONG *done) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

/* The time range (100 ns units; a stop of 0 means no end) and the sink. Times take effect
 * at the next connection of the input pin; the sink at once. */
struct IWavWriterConfig : public IUnknown {
    /* The first argument is reserved and not read. */
    virtual HRESULT STDMETHODCALLTYPE SetSink(DWORD reserved, IUnknown *sink) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStartTime(REFERENCE_TIME start) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStartTime(REFERENCE_TIME *start) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStopTime(REFERENCE_TIME stop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStopTime(REFERENCE_TIME *stop) = 0;
};

/* The large-file mode (ZELVO_LARGE_FILE_WAV or ZELVO_LARGE_FILE_RF64; any other mode, and a
 * null pointer, is E_INVALIDARG). Like the times, the mode takes effect at the next connection
 * of the input pin. */
struct IWavWriterConfig2 : public IWavWriterConfig {
    virtual HRESULT STDMETHODCALLTYPE SetLargeFileMode(LONG mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLargeFileMode(LONG *mode) = 0;
};

/* The header layout (ZELVO_HEADER_LAYOUT_CANONICAL or ZELVO_HEADER_LAYOUT_STREAM) and the flush
 * mode (ZELVO_FLUSH_NONE or ZELVO_FLUSH_DURABLE); any other value, and a null pointer, is
 * E_INVALIDARG. Like the times and the large-file mode, a value takes effect at the next
 * connection of the input pin. */
struct IWavWriterConfig3 : public IWavWriterConfig2 {
    virtual HRESULT STDMETHODCALLTYPE SetHeaderLayout(LONG layout) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHeaderLayout(LONG *layout) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFlushMode(LONG mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFlushMode(LONG *mode) = 0;
};

/* The tags of the next file, which take effect at the next connection of the input pin, as
 * the times do. SetInfoText sets the "LIST"/"INFO" entry of a four-character id ('I' and three
 * printable ASCII characters: INAM, IART, ICMT, ICRD, IPRD, ISFT, ...) to a text, stored as
 * UTF-8 (at most 4096 bytes, no NUL, no lone surrogate; at most 64 entries); an empty (or
 * null) text removes the entry; anything else is E_INVALIDARG. GetInfoText hands out the text
 * (a null BSTR for an id without an entry), which the caller frees with SysFreeString.
 * SetBroadcastInfo asks for a "bext" chunk (version 1) with a description (at most 256 bytes
 * of UTF-8) and an originator (at most 32), the time reference in sample frames (negative:
 * E_INVALIDARG), the origination date and time of the connection; SetCodingHistory sets its
 * coding history (at most 16384 bytes of UTF-8, lines ending in CR LF by convention).
 * ClearBroadcastInfo removes the chunk and its coding history. */
struct IWavWriterInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetInfoText(BSTR id, BSTR text) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInfoText(BSTR id, BSTR *text) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBroadcastInfo(BSTR description, BSTR originator, LONGLONG timeReference) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearBroadcastInfo(void) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCodingHistory(BSTR history) = 0;
};

/* The cause behind the writer's answers about its output file. The connection whose file
 * cannot be created or takes no placeholder header, and the finish whose pad byte, cut or final
 * header cannot be written, answer E_FAIL, as they always have (hosts rely on that answer);
 * GetLastFileError gives the Win32 error of the last file call of the writer that failed, as
 * HRESULT_FROM_WIN32 (HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) for a folder that does not
 * exist, HRESULT_FROM_WIN32(ERROR_DISK_FULL) for a full disk or a short write, ...; E_FAIL for
 * a call that failed without an error), or S_OK when none has failed. The calls are those on
 * the output file from its creation at the connection to its finish: the writes of the header,
 * the data and the pad byte, the header's updates (whose failure ends no stream), the flushes
 * of ZELVO_FLUSH_DURABLE, the positioning and the cut at the finish. The cause is cleared when
 * a name is set (IFileSinkFilter::SetFileName, whose own answer is the cause of its trial) and
 * when the next connection opens the output (a file or a sink). E_POINTER for a null pointer. */
struct IWavWriterStatus : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetLastFileError(HRESULT *cause) = 0;
};

#if defined(_MSC_VER)
/* Visual C++ (and clang in its mode) takes __uuidof from the interface's declaration. */
struct __declspec(uuid("E0154938-E77C-48BB-8190-3BE4F7C2C8B0")) IWavWriterControl;
struct __declspec(uuid("D92E6C95-482E-4327-9232-33A2A839177F")) IWavWriterConfig;
struct __declspec(uuid("7C5ECE6E-EA34-4D9B-8510-8D4FA1E8968E")) IWavWriterSink;
struct __declspec(uuid("A3FF2E11-DA83-4FC6-B5EB-02F6754B1406")) IWavWriterConfig2;
struct __declspec(uuid("D4540B3B-764E-4D2B-8C82-0F229B60FC17")) IWavWriterConfig3;
struct __declspec(uuid("C72A9C37-CDC0-40D7-B6B7-1E967714430F")) IWavWriterInfo;
struct __declspec(uuid("FDA69AFF-D511-4F1C-AC7F-CCE26B120B4F")) IWavWriterStatus;
#elif defined(__CRT_UUID_DECL)
/* mingw-w64's __uuidof, a template that each interface specialises. */
__CRT_UUID_DECL(IWavWriterControl, 0xE0154938, 0xE77C, 0x48BB, 0x81, 0x90, 0x3B, 0xE4, 0xF7, 0xC2, 0xC8, 0xB0)
__CRT_UUID_DECL(IWavWriterConfig, 0xD92E6C95, 0x482E, 0x4327, 0x92, 0x32, 0x33, 0xA2, 0xA8, 0x39, 0x17, 0x7F)
__CRT_UUID_DECL(IWavWriterSink, 0x7C5ECE6E, 0xEA34, 0x4D9B, 0x85, 0x10, 0x8D, 0x4F, 0xA1, 0xE8, 0x96, 0x8E)
__CRT_UUID_DECL(IWavWriterConfig2, 0xA3FF2E11, 0xDA83, 0x4FC6, 0xB5, 0xEB, 0x02, 0xF6, 0x75, 0x4B, 0x14, 0x06)
__CRT_UUID_DECL(IWavWriterConfig3, 0xD4540B3B, 0x764E, 0x4D2B, 0x8C, 0x82, 0x0F, 0x22, 0x9B, 0x60, 0xFC, 0x17)
__CRT_UUID_DECL(IWavWriterInfo, 0xC72A9C37, 0xCDC0, 0x40D7, 0xB6, 0xB7, 0x1E, 0x96, 0x77, 0x14, 0x43, 0x0F)
__CRT_UUID_DECL(IWavWriterStatus, 0xFDA69AFF, 0xD511, 0x4F1C, 0xAC, 0x7F, 0xCC, 0xE2, 0x6B, 0x12, 0x0B, 0x4F)
#endif

#else /* C: each interface a table of functions behind lpVtbl, in the same order. */

typedef struct IWavWriterControl IWavWriterControl;
typedef struct IWavWriterControlVtbl {
    HRESULT(STDMETHODCALLTYPE *QueryInterface)(IWavWriterControl *This, REFIID riid, void **object);
    ULONG(STDMETHODCALLTYPE *AddRef)(IWavWriterControl *This);
    ULONG(STDMETHODCALLTYPE *Release)(IWavWriterControl *This);
    HRESULT(STDMETHODCALLTYPE *Finish)(IWavWriterControl *This);
    HRESULT(STDMETHODCALLTYPE *GetPosition)(IWavWriterControl *This, LONGLONG *position);
} IWavWriterControlVtbl;
struct IWavWriterControl {
    const IWavWriterControlVtbl *lpVtbl;
};

typedef struct IWavWriterSink IWavWriterSink;
typedef struct IWavWriterSinkVtbl {
    HRESULT(STDMETHODCALLTYPE *QueryInterface)(IWavWriterSink *This, REFIID riid, void **object);
    ULONG(STDMETHODCALLTYPE *AddRef)(IWavWriterSink *This);
    ULONG(STDMETHODCALLTYPE *Release)(IWavWriterSink *This);
    HRESULT(STDMETHODCALLTYPE *SetFormat)(IWavWriterSink *This, const WAVEFORMATEX *format);
    HRESULT(STDMETHODCALLTYPE *GetFormat)(IWavWriterSink *This, WAVEFORMATEX *format);
    HRESULT(STDMETHODCALLTYPE *Open)(IWavWriterSink *This, LONG mode, BSTR name);
    HRESULT(STDMETHODCALLTYPE *Seek)(IWavWriterSink *This, LONGLONG offset, DWORD origin, LONGLONG *position);
    HRESULT(STDMETHODCALLTYPE *Tell)(IWavWriterSink *This, LONGLONG *position);
    HRESULT(STDMETHODCALLTYPE *Read)(IWavWriterSink *This, LONG count, BYTE *data, LONG *done);
    HRESULT(STDMETHODCALLTYPE *Flush)(IWavWriterSink *This);
    HRESULT(STDMETHODCALLTYPE *Write)(IWavWriterSink *This, LONG count, const BYTE *data, LONG *done);
    HRESULT(STDMETHODCALLTYPE *Close)(IWavWriterSink *This);
} IWavWriterSinkVtbl;
struct IWavWriterSink {
    const IWavWriterSinkVtbl *lpVtbl;
};

typedef struct IWavWriterConfig IWavWriterConfig;
typedef struct IWavWriterConfigVtbl {
    HRESULT(STDMETHODCALLTYPE *QueryInterface)(IWavWriterConfig *This, REFIID riid, void **object);
    ULONG(STDMETHODCALLTYPE *AddRef)(IWavWriterConfig *This);
    ULONG(STDMETHODCALLTYPE *Release)(IWavWriterConfig *This);
    HRESULT(STDMETHODCALLTYPE *SetSink)(IWavWriterConfig *This, DWORD reserved, IUnknown *sink);
    HRESULT(STDMETHODCALLTYPE *SetStartTime)(IWavWriterConfig *This, REFERENCE_TIME start);
    HRESULT(STDMETHODCALLTYPE *GetStartTime)(IWavWriterConfig *This, REFERENCE_TIME *start);
    HRESULT(STDMETHODCALLTYPE *SetStopTime)(IWavWriterConfig *This, REFERENCE_TIME stop);
    HRESULT(STDMETHODCALLTYPE *GetStopTime)(IWavWriterConfig *This, REFERENCE_TIME *stop);
} IWavWriterConfigVtbl;
struct IWavWriterConfig {
    const IWavWriterConfigVtbl *lpVtbl;
};

typedef struct IWavWriterConfig2 IWavWriterConfig2;
typedef struct IWavWriterConfig2Vtbl {
    HRESULT(STDMETHODCALLTYPE *QueryInterface)(IWavWriterConfig2 *This, REFIID riid, void **object);
    ULONG(STDMETHODCALLTYPE *AddRef)(IWavWriterConfig2 *This);
    ULONG(STDMETHODCALLTYPE *Release)(IWavWriterConfig2 *This);
    HRESULT(STDMETHODCALLTYPE *SetSink)(IWavWriterConfig2 *This, DWORD reserved, IUnknown *sink);
    HRESULT(STDMETHODCALLTYPE *SetStartTime)(IWavWriterConfig2 *This, REFERENCE_TIME start);
    HRESULT(STDMETHODCALLTYPE *GetStartTime)(IWavWriterConfig2 *This, REFERENCE_TIME *start);
    HRESULT(STDMETHODCALLTYPE *SetStopTime)(IWavWriterConfig2 *This, REFERENCE_TIME stop);
    HRESULT(STDMETHODCALLTYPE *GetStopTime)(IWavWriterConfig2 *This, REFERENCE_TIME *stop);
    HRESULT(STDMETHODCALLTYPE *SetLargeFileMode)(IWavWriterConfig2 *This, LONG mode);
    HRESULT(STDMETHODCALLTYPE *GetLargeFileMode)(IWavWriterConfig2 *This, LONG *mode);
} IWavWriterConfig2Vtbl;
struct IWavWriterConfig2 {
    const IWavWriterConfig2Vtbl *lpVtbl;
};

typedef struct IWavWriterConfig3 IWavWriterConfig3;
typedef struct IWavWriterConfig3Vtbl {
    HRESULT(STDMETHODCALLTYPE *QueryInterface)(IWavWriterConfig3 *This, REFIID riid, void **object);
    ULONG(STDMETHODCALLTYPE *AddRef)(IWavWriterConfig3 *This);
    ULONG(STDMETHODCALLTYPE *Release)(IWavWriterConfig3 *This);
    HRESULT(STDMETHODCALLTYPE *SetSink)(IWavWriterConfig3 *This, DWORD reserved, IUnknown *sink);
    HRESULT(STDMETHODCALLTYPE *SetStartTime)(IWavWriterConfig3 *This, REFERENCE_TIME start);
    HRESULT(STDMETHODCALLTYPE *GetStartTime)(IWavWriterConfig3 *This, REFERENCE_TIME *start);
    HRESULT(STDMETHODCALLTYPE *SetStopTime)(IWavWriterConfig3 *This, REFERENCE_TIME stop);
    HRESULT(STDMETHODCALLTYPE *GetStopTime)(IWavWriterConfig3 *This, REFERENCE_TIME *stop);
    HRESULT(STDMETHODCALLTYPE *SetLargeFileMode)(IWavWriterConfig3 *This, LONG mode);
    HRESULT(STDMETHODCALLTYPE *GetLargeFileMode)(IWavWriterConfig3 *This, LONG *mode);
    HRESULT(STDMETHODCALLTYPE *SetHeaderLayout)(IWavWriterConfig3 *This, LONG layout);
    HRESULT(STDMETHODCALLTYPE *GetHeaderLayout)(IWavWriterConfig3 *This, LONG *layout);
    HRESULT(STDMETHODCALLTYPE *SetFlushMode)(IWavWriterConfig3 *This, LONG mode);
    HRESULT(STDMETHODCALLTYPE *GetFlushMode)(IWavWriterConfig3 *This, LONG *mode);
} IWavWriterConfig3Vtbl;
struct IWavWriterConfig3 {
    const IWavWriterConfig3Vtbl *lpVtbl;
};

typedef struct IWavWriterInfo IWavWriterInfo;
typedef struct IWavWriterInfoVtbl {
    HRESULT(STDMETHODCALLTYPE *QueryInterface)(IWavWriterInfo *This, REFIID riid, void **object);
    ULONG(STDMETHODCALLTYPE *AddRef)(IWavWriterInfo *This);
    ULONG(STDMETHODCALLTYPE *Release)(IWavWriterInfo *This);
    HRESULT(STDMETHODCALLTYPE *SetInfoText)(IWavWriterInfo *This, BSTR id, BSTR text);
    HRESULT(STDMETHODCALLTYPE *GetInfoText)(IWavWriterInfo *This, BSTR id, BSTR *text);
    HRESULT(STDMETHODCALLTYPE *SetBroadcastInfo)(IWavWriterInfo *This, BSTR description, BSTR originator,
                                                 LONGLONG timeReference);
    HRESULT(STDMETHODCALLTYPE *ClearBroadcastInfo)(IWavWriterInfo *This);
    HRESULT(STDMETHODCALLTYPE *SetCodingHistory)(IWavWriterInfo *This, BSTR history);
} IWavWriterInfoVtbl;
struct IWavWriterInfo {
    const IWavWriterInfoVtbl *lpVtbl;
};

typedef struct IWavWriterStatus IWavWriterStatus;
typedef struct IWavWriterStatusVtbl {
    HRESULT(STDMETHODCALLTYPE *QueryInterface)(IWavWriterStatus *This, REFIID riid, void **object);
    ULONG(STDMETHODCALLTYPE *AddRef)(IWavWriterStatus *This);
    ULONG(STDMETHODCALLTYPE *Release)(IWavWriterStatus *This);
    HRESULT(STDMETHODCALLTYPE *GetLastFileError)(IWavWriterStatus *This, HRESULT *cause);
} IWavWriterStatusVtbl;
struct IWavWriterStatus {
    const IWavWriterStatusVtbl *lpVtbl;
};

#ifdef COBJMACROS
#define IWavWriterControl_QueryInterface(This, riid, object) (This)->lpVtbl->QueryInterface(This, riid, object)
#define IWavWriterControl_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IWavWriterControl_Release(This) (This)->lpVtbl->Release(This)
#define IWavWriterControl_Finish(This) (This)->lpVtbl->Finish(This)
#define IWavWriterControl_GetPosition(This, position) (This)->lpVtbl->GetPosition(This, position)

#define IWavWriterSink_QueryInterface(This, riid, object) (This)->lpVtbl->QueryInterface(This, riid, object)
#define IWavWriterSink_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IWavWriterSink_Release(This) (This)->lpVtbl->Release(This)
#define IWavWriterSink_SetFormat(This, format) (This)->lpVtbl->SetFormat(This, format)
#define IWavWriterSink_GetFormat(This, format) (This)->lpVtbl->GetFormat(This, format)
#define IWavWriterSink_Open(This, mode, name) (This)->lpVtbl->Open(This, mode, name)
#define IWavWriterSink_Seek(This, offset, origin, position) (This)->lpVtbl->Seek(This, offset, origin, position)
#define IWavWriterSink_Tell(This, position) (This)->lpVtbl->Tell(This, position)
#define IWavWriterSink_Read(This, count, data, done) (This)->lpVtbl->Read(This, count, data, done)
#define IWavWriterSink_Flush(This) (This)->lpVtbl->Flush(This)
#define IWavWriterSink_Write(This, count, data, done) (This)->lpVtbl->Write(This, count, data, done)
#define IWavWriterSink_Close(This) (This)->lpVtbl->Close(This)

#define IWavWriterConfig_QueryInterface(This, riid, object) (This)->lpVtbl->QueryInterface(This, riid, object)
#define IWavWriterConfig_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IWavWriterConfig_Release(This) (This)->lpVtbl->Release(This)
#define IWavWriterConfig_SetSink(This, reserved, sink) (This)->lpVtbl->SetSink(This, reserved, sink)
#define IWavWriterConfig_SetStartTime(This, start) (This)->lpVtbl->SetStartTime(This, start)
#define IWavWriterConfig_GetStartTime(This, start) (This)->lpVtbl->GetStartTime(This, start)
#define IWavWriterConfig_SetStopTime(This, stop) (This)->lpVtbl->SetStopTime(This, stop)
#define IWavWriterConfig_GetStopTime(This, stop) (This)->lpVtbl->GetStopTime(This, stop)

#define IWavWriterConfig2_QueryInterface(This, riid, object) (This)->lpVtbl->QueryInterface(This, riid, object)
#define IWavWriterConfig2_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IWavWriterConfig2_Release(This) (This)->lpVtbl->Release(This)
#define IWavWriterConfig2_SetSink(This, reserved, sink) (This)->lpVtbl->SetSink(This, reserved, sink)
#define IWavWriterConfig2_SetStartTime(This, start) (This)->lpVtbl->SetStartTime(This, start)
#define IWavWriterConfig2_GetStartTime(This, start) (This)->lpVtbl->GetStartTime(This, start)
#define IWavWriterConfig2_SetStopTime(This, stop) (This)->lpVtbl->SetStopTime(This, stop)
#define IWavWriterConfig2_GetStopTime(This, stop) (This)->lpVtbl->GetStopTime(This, stop)
#define IWavWriterConfig2_SetLargeFileMode(This, mode) (This)->lpVtbl->SetLargeFileMode(This, mode)
#define IWavWriterConfig2_GetLargeFileMode(This, mode) (This)->lpVtbl->GetLargeFileMode(This, mode)

#define IWavWriterConfig3_QueryInterface(This, riid, object) (This)->lpVtbl->QueryInterface(This, riid, object)
#define IWavWriterConfig3_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IWavWriterConfig3_Release(This) (This)->lpVtbl->Release(This)
#define IWavWriterConfig3_SetSink(This, reserved, sink) (This)->lpVtbl->SetSink(This, reserved, sink)
#define IWavWriterConfig3_SetStartTime(This, start) (This)->lpVtbl->SetStartTime(This, start)
#define IWavWriterConfig3_GetStartTime(This, start) (This)->lpVtbl->GetStartTime(This, start)
#define IWavWriterConfig3_SetStopTime(This, stop) (This)->lpVtbl->SetStopTime(This, stop)
#define IWavWriterConfig3_GetStopTime(This, stop) (This)->lpVtbl->GetStopTime(This, stop)
#define IWavWriterConfig3_SetLargeFileMode(This, mode) (This)->lpVtbl->SetLargeFileMode(This, mode)
#define IWavWriterConfig3_GetLargeFileMode(This, mode) (This)->lpVtbl->GetLargeFileMode(This, mode)
#define IWavWriterConfig3_SetHeaderLayout(This, layout) (This)->lpVtbl->SetHeaderLayout(This, layout)
#define IWavWriterConfig3_GetHeaderLayout(This, layout) (This)->lpVtbl->GetHeaderLayout(This, layout)
#define IWavWriterConfig3_SetFlushMode(This, mode) (This)->lpVtbl->SetFlushMode(This, mode)
#define IWavWriterConfig3_GetFlushMode(This, mode) (This)->lpVtbl->GetFlushMode(This, mode)

#define IWavWriterInfo_QueryInterface(This, riid, object) (This)->lpVtbl->QueryInterface(This, riid, object)
#define IWavWriterInfo_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IWavWriterInfo_Release(This) (This)->lpVtbl->Release(This)
#define IWavWriterInfo_SetInfoText(This, id, text) (This)->lpVtbl->SetInfoText(This, id, text)
#define IWavWriterInfo_GetInfoText(This, id, text) (This)->lpVtbl->GetInfoText(This, id, text)
#define IWavWriterInfo_SetBroadcastInfo(This, description, originator, timeReference) \
    (This)->lpVtbl->SetBroadcastInfo(This, description, originator, timeReference)
#define IWavWriterInfo_ClearBroadcastInfo(This) (This)->lpVtbl->ClearBroadcastInfo(This)
#define IWavWriterInfo_SetCodingHistory(This, history) (This)->lpVtbl->SetCodingHistory(This, history)

#define IWavWriterStatus_QueryInterface(This, riid, object) (This)->lpVtbl->QueryInterface(This, riid, object)
#define IWavWriterStatus_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IWavWriterStatus_Release(This) (This)->lpVtbl->Release(This)
#define IWavWriterStatus_GetLastFileError(This, cause) (This)->lpVtbl->GetLastFileError(This, cause)
#endif /* COBJMACROS */

#endif /* __cplusplus */
