// The writer's state and its core operations: the time range and its byte offsets, the
// write path with its counters, the WAV output file and the host sink. The COM object
// (CWavWriter) owns one; the filter and the input pin reach the writer through it.
#pragma once

#include <atomic>
#include <memory>

#include <windows.h>

#include "baseclasses/CritSec.h"
#include "core/RangeEndHandler.h"
#include "core/SinkReference.h"
#include "format/AudioFormat.h"
#include "format/WavHeader.h"
#include "format/WavMetadata.h"
#include "owners/ComPtr.h"
#include "owners/FileHandle.h"
#include "WavWriterInterfaces.h"
#include "core/WriterSettings.h"

class CWavWriterCore {
public:
    CWavWriterCore();
    // Releases what is still held (the sink, the file name, a file whose finish failed)
    // without finishing the output: the owner calls Finish first.
    ~CWavWriterCore();
    CWavWriterCore(const CWavWriterCore &) = delete;
    CWavWriterCore &operator=(const CWavWriterCore &) = delete;

    // The filter lock (the filter's state lock, the pin's lock, and the guard of all state
    // here) and the receive lock of the streaming calls. When both are held, receiveLock was
    // taken first.
    CCritSec filterLock;
    CCritSec receiveLock;

    // Who is told of the end of the range (the filter); null: nobody.
    void SetRangeEndHandler(CRangeEndHandler *handler);

    // The connection's format; called by the input pin with the filter lock held.
    void SetFormat(const AudioFormat &format);
    AudioFormat Format() const;

    // Turns the time range into byte offsets of the stream for the current format:
    // S_OK, or E_UNEXPECTED for a start after a set stop.
    HRESULT ComputeRange();
    // Opens the output target: the file (placeholder header) or the host sink. A file of an
    // earlier connection still open is finished first, and the counters start again at 0.
    // With a sink but no file name the result is the positive ERROR_INVALID_NAME (no Open).
    HRESULT OpenOutput();
    // How a buffer reaches a disk file: at once (with whatever was gathered before it), or, when
    // it is shorter than kGatherBytes, possibly gathered with the buffers after it.
    enum class Delivery { Now, MayGather };
    // The most bytes gathered for one write, and the length from which a buffer always goes
    // straight to the file.
    static constexpr LONG kGatherBytes = 64 * 1024;

    // Takes one buffer of sample bytes: trims it to the range and delivers it. A file takes
    // whole frames up to what its header can describe; past that the result is
    // HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE). Once Finish has ended the output, a buffer
    // with bytes that arrives during a run (BeginRun .. FinishRun) is refused with
    // VFW_E_WRONG_STATE, uncounted, until OpenOutput opens a new output: it would go nowhere.
    // The rest of the stream behind the end of the range is the exception until another run
    // begins. Outside a run (a sample still on its way while upstream stops), and in a writer
    // whose output was never finished, a buffer without a target is taken and let go,
    // counting nothing.
    // Delivery::MayGather lets a disk file's buffer shorter than kGatherBytes wait in the
    // writer's gathering buffer (one page-aligned block), counted nowhere yet (neither in the
    // stream position nor in the bytes written) until it reaches the file: when the block is
    // full, when a header update is due (so the updates come after the same buffers as
    // without gathering), before a longer buffer or one delivered Now, and at
    // WriteGathered, Finish and FinishRun. A failed write of gathered bytes counts the
    // whole frames that reached the file; the rest of them are given up.
    HRESULT Write(const BYTE *data, LONG length, Delivery delivery = Delivery::Now);
    // Writes what is gathered to the file (the end of the stream, a state change, a buffer
    // that shows its source has no more for now); S_OK when nothing is gathered. A failure is
    // that of the write (as a failed Write's) or of a flush of flush mode 1.
    HRESULT WriteGathered();
    // Brings the open file's header up to date for its layout (the one it was opened with) and
    // the current data size, each write at its own offset, so the file position is left
    // anywhere: the whole header while the file is a plain WAV file, the steps to
    // RF64 when its data has just passed the 32-bit sizes, the "ds64" sizes once it is RF64.
    // It fails unless every byte was written.
    HRESULT WriteHeader();
    // Completes the output: final header and close (an empty output is deleted), or the
    // sink's Close. Nothing is left to finish afterwards.
    HRESULT Finish();
    // A run begins (the filter leaves the stopped state): what arrives from now on is no
    // longer the tail of an earlier run's range, so with the output finished Write refuses it.
    void BeginRun();
    // The run ends (the filter's Stop): Finish, and what still arrives is taken and let go.
    HRESULT FinishRun();

    // The output file's name, as IFileSinkFilter::SetFileName stores it, under the file mode:
    // with AM_FILE_OVERWRITE the file is created at once, empty (a file of that name loses its
    // content), and the result is S_OK or the failure of the creation, the name kept either
    // way. In mode 0 an existing name is refused with HRESULT_FROM_WIN32(ERROR_FILE_EXISTS)
    // and nothing changes; any other name is tried by creating it exclusively and removing it
    // again, so that the connection creates it (exclusively too), and kept whatever the trial
    // answers. A name over MAX_PATH characters is refused (ERROR_FILENAME_EXCED_RANGE).
    HRESULT SetFileName(LPCWSTR name);
    // The stored name (null if none); valid while the filter lock is held.
    LPCWSTR FileName() const;
    // Creates the file of the stored name, empty, and closes it again, as SetFileName does
    // under the current file mode.
    HRESULT TryCreateFile();

    // The file mode (IFileSinkFilter2): AM_FILE_OVERWRITE (the default), or 0, never replacing
    // an existing file; any other bit is E_INVALIDARG. It applies to the next SetFileName and
    // to the next output that opens. No lock.
    HRESULT SetFileMode(DWORD mode);
    DWORD FileMode() const;

    // Every setting at once: the name (empty for none), the times and the modes.
    WriterSettings Settings();
    // Takes every setting at once, each value one its setter takes (IsValid): the name, under
    // the settings' own file mode, exactly as SetFileName names a file, then the rest. A name
    // SetFileName refuses changes nothing, and its failure is the result; a name it keeps with
    // a failure keeps the rest too, and the result is that failure. An empty name leaves the
    // writer without one. With the filter lock.
    HRESULT ApplySettings(const WriterSettings &settings);
    // Whether each value is one that its setter takes.
    static bool IsValid(const WriterSettings &settings);
    // Whether tags are those the setters of IWavWriterInfo take (Metadata.cpp): INFO ids, no
    // id twice, texts of valid UTF-8 without NUL within their limits.
    static bool IsValidMetadata(const WavMetadata &metadata);

    // Installs the host sink (null: none), releasing the earlier one without Close. A sink
    // installed over a file still open finishes that file first. The sink is called in its own
    // apartment (CSinkReference). The result is that of QueryInterface, or the platform's
    // refusal of a sink it cannot reach from other apartments; a refused object changes nothing
    // (the installed sink stays).
    HRESULT SetSink(IUnknown *sink);

    // The large-file mode of the next file: 0, the canonical 44-byte header and its 32-bit
    // limit; 1, the RF64-ready header, RF64 once the data passes the 32-bit sizes. Any other
    // mode is E_INVALIDARG. No lock; it takes effect when the next output opens.
    HRESULT SetLargeFileMode(LONG mode);
    LONG LargeFileMode() const;
    // The header layout of the next file: 0 (ZELVO_HEADER_LAYOUT_CANONICAL), the plain tags'
    // 16-byte "fmt "; 1 (ZELVO_HEADER_LAYOUT_STREAM), the stream's own format (see
    // PlanWavFile). Any other layout is E_INVALIDARG. No lock; it takes effect when the next
    // output opens.
    HRESULT SetHeaderLayout(LONG layout);
    LONG HeaderLayout() const;
    // The flush mode of the next file: 0 (ZELVO_FLUSH_NONE), nothing flushed to the device;
    // 1 (ZELVO_FLUSH_DURABLE), the data flushed before each header update, the header flushed
    // after it, and the finish complete only when all is on the device. Any other mode is
    // E_INVALIDARG. No lock; it takes effect when the next output opens.
    HRESULT SetFlushMode(LONG mode);
    LONG FlushMode() const;

    // The metadata of the next file (Metadata.cpp), taken when the next output opens; with the
    // filter lock. An INFO entry by its id ('I' and three printable ASCII characters): its
    // text becomes UTF-8 (kMaxInfoTextBytes at most, no NUL, no lone surrogate), an empty text
    // removes it, a bad id or text or a new id past kMaxInfoEntries is E_INVALIDARG. GetInfoText
    // hands out a BSTR (null for an id without an entry).
    HRESULT SetInfoText(LPCWSTR id, UINT idLength, LPCWSTR text, UINT textLength);
    HRESULT GetInfoText(LPCWSTR id, UINT idLength, BSTR *text);
    // The "bext" chunk: description (256 bytes of UTF-8 at most) and originator (32), the time
    // reference in sample frames (negative: E_INVALIDARG); the origination date and time are
    // those of the connection. The coding history (kMaxCodingHistoryBytes of UTF-8 at most)
    // is kept until ClearBroadcastInfo, which also removes the chunk.
    HRESULT SetBroadcastInfo(LPCWSTR description, UINT descriptionLength, LPCWSTR originator, UINT originatorLength,
                             LONGLONG timeReference);
    HRESULT SetCodingHistory(LPCWSTR history, UINT historyLength);
    void ClearBroadcastInfo();

    // The range in 100 ns units; no lock, indivisible 64-bit accesses.
    void SetStartTime(REFERENCE_TIME time);
    REFERENCE_TIME StartTime() const;
    void SetStopTime(REFERENCE_TIME time);
    REFERENCE_TIME StopTime() const;

    // Whether a host sink is installed; with the filter lock held.
    bool HasSink() const;
    // Whether Finish ended the output and nothing has taken its place (no new output opened,
    // no sink installed), so that Write refuses what reaches it during a run. With the filter
    // lock held.
    bool OutputFinished() const;

    // Bytes of the stream consumed so far; no lock, an indivisible 64-bit read.
    LONGLONG StreamPosition() const;
    // Bytes delivered to the current output.
    LONGLONG BytesWritten() const;
    // The cause of the last file call on the output that failed (IWavWriterStatus), as
    // HRESULT_FROM_WIN32 of its Win32 error (E_FAIL for one without an error); S_OK when none
    // failed since the name was set (SetFileName) or the output opened (OpenOutput). Several
    // failures of the file answer E_FAIL, the writer's fixed answer, and leave their cause
    // here. No lock.
    HRESULT LastFileError() const;

private:
    friend struct CoreTestAccess; // tests start the counters near the header's limit

    // SetFileName under a given file mode; *kept tells whether the name is now the writer's.
    HRESULT NameFile(LPCWSTR name, DWORD mode, bool *kept);
    // Creates the named file, empty, and closes it again: with AM_FILE_OVERWRITE whatever was
    // there, in mode 0 only where nothing was (and removes it again).
    static HRESULT TryCreate(LPCWSTR name, DWORD mode);

    // The file branch (OutputFile.cpp).
    HRESULT OpenFile();
    // Writes the span of the header at its offset.
    HRESULT WriteHeaderSpan(const BYTE *header, HeaderSpan span);
    // In flush mode 1, flushes what was written to the device (a failure is the platform's
    // error); in flush mode 0, nothing.
    HRESULT FlushIfDurable();
    // Writes the pad byte behind data of odd length (the file position is left behind it);
    // S_OK at once for data of even length.
    HRESULT WritePadByte();
    // The steps of a header update for the data so far: the pad byte, in flush mode 1 the data
    // flushed, the header, and in flush mode 1 the header flushed. The header is not written
    // unless the pad byte and the data it describes have reached the file (or the device).
    HRESULT UpdateHeader();
    HRESULT FinishFile();
    // Finishes a file that is still open when another output takes its place; one whose
    // finish fails is closed as it is.
    void EndOpenFile();
    // Takes `count` bytes of the range, behind `skip` skipped bytes of the same buffer, into
    // the file: as many as the header can still describe, gathered or written (see Write),
    // counting what reached the file and bringing the header up to date when it is due.
    HRESULT WriteToFile(const BYTE *bytes, LONG count, LONG skip, Delivery delivery);
    // Appends up to count bytes behind the counted data; *delivered receives how many reached
    // the file (whole frames of the data, after a short write).
    HRESULT AppendToFile(const BYTE *bytes, LONG count, LONG *delivered);
    // Counts bytes that reached the file and brings the header up to date when it is due.
    HRESULT CountWritten(LONG skip, LONG delivered);
    // Writes the gathered bytes and counts what reached the file (with the filter lock held).
    HRESULT WriteGatheredLocked();
    // Writes bytes at an offset of the file: a disk file in one positional write, anything
    // else (a device, a pipe) at its file position.
    BOOL WriteAt(const BYTE *bytes, DWORD count, LONGLONG offset, DWORD *written);
    // Puts the file position behind `dataBytes` of data (header + dataBytes).
    HRESULT SeekToDataEnd(LONGLONG dataBytes);
    // Once one more second of audio (the format's bytes per second) has reached the file since
    // the header was last written, rewrites the header in place for the data written so far
    // and goes back behind the data: a writer that dies leaves a file that describes its data.
    // The result is a failed flush of flush mode 1 (a failure of the stream), otherwise S_OK.
    HRESULT UpdateHeaderIfDue();
    // Keeps the Win32 error of a file call that failed as LastFileError, and returns it as an
    // HRESULT (E_FAIL for none).
    HRESULT NoteFileError(DWORD error);
    // Keeps the cause of a write that failed or wrote less than asked (ERROR_DISK_FULL, as the
    // platform says of a short write) as LastFileError, and returns it.
    HRESULT NoteWriteError(BOOL wrote);
    // Deletes the file just closed, if this output created or truncated it.
    void DeleteOwnedFile();
    // The metadata chunks of a file opened now (the "bext" date and time of this moment).
    std::vector<BYTE> ConnectionMetadata() const;

    // The sink branch (HostSink.cpp).
    HRESULT OpenSink();
    HRESULT FinishSink();
    HRESULT WriteToSink(const BYTE *bytes, LONG count);

    CRangeEndHandler *rangeEndHandler = nullptr;
    AudioFormat format;

    // The range and the counters. The times and streamPosition are read without the lock;
    // everything else here is written and read with the filter lock held.
    std::atomic<REFERENCE_TIME> startTime{0};
    std::atomic<REFERENCE_TIME> stopTime{0};
    std::atomic<LONG> largeFileMode{ZELVO_LARGE_FILE_WAV};
    std::atomic<LONG> headerLayout{ZELVO_HEADER_LAYOUT_CANONICAL};
    std::atomic<LONG> flushMode{ZELVO_FLUSH_NONE};
    std::atomic<DWORD> fileMode{AM_FILE_OVERWRITE};
    LONGLONG startByte = 0;
    LONGLONG stopByte = 0;
    BOOL rangeDone = FALSE;
    // LastFileError: written with the filter lock held, read without it.
    std::atomic<HRESULT> lastFileError{S_OK};
    // Finish ended the output and no OpenOutput has opened another since: there is no target
    // for the stream until the next connection.
    bool outputFinished = false;
    // Between BeginRun and FinishRun: the filter is paused or running.
    bool inRun = false;
    std::atomic<LONGLONG> streamPosition{0};
    LONGLONG bytesWritten = 0;

    // The name as the host gave it, and the one under which the open file was created: the
    // file is created, written and deleted by exactly that name.
    std::unique_ptr<WCHAR[]> fileName;
    WCHAR openedFileName[MAX_PATH] = {};

    CFileHandle file;
    // The open file is a disk file that this output created or truncated by the name the host
    // gave, not through a symbolic link (a reparse point): only such a file is deleted when
    // the output stays empty or its placeholder header fails. Behind a link the link and the
    // file stay, and an empty output keeps its placeholder, a valid WAV file without data.
    bool ownsFile = false;
    // The header's layout of the open file, from the format, header layout and large-file
    // mode it was created with (a new connection's format may arrive before the earlier file
    // is finished), its flush mode, and whether its header has become RF64 (all of the steps
    // to it reached the file).
    WavFileLayout fileLayout;
    // The header's bytes as the open file's layout lays them out (written at every update).
    std::vector<BYTE> headerBuffer;
    bool fileDurable = false;
    bool headerIsRf64 = false;
    // The data size that the header in the file describes; brought up to date whenever one
    // more second of audio has reached the file.
    LONGLONG headerDataBytes = 0;
    // The end of the furthest write of the open file: a disk file's size, for the finish.
    LONGLONG fileEnd = 0;
    // A failed write or header update could not put the file position back behind the counted
    // data: the next write does so first. (A disk file is written at offsets, never at its
    // position: see positional.)
    bool filePositionLost = false;
    // The open file is a disk file: every write of it goes to its offset, and small buffers
    // may be gathered. A device or a pipe is written at its position, each buffer at once.
    bool positional = false;

    // The gathering buffer: kGatherBytes from a page boundary of its block (taken when the
    // first file opens, kept for the writer's life; a file cannot open without it), and how
    // many bytes it holds.
    std::unique_ptr<BYTE[]> gatherBlock;
    BYTE *gatherBuffer = nullptr;
    LONG gathered = 0;

    // Every call into the sink takes the reference valid on its own thread from here.
    CSinkReference sink;

    // The metadata of the next file, with the filter lock held.
    WavMetadata metadata;
};
