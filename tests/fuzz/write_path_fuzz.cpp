// The write path against a byte model of the trimming.
//
// Threat model: an upstream filter decides the lengths of the buffers it delivers, and the
// host decides the time range, the output (a file or a sink of its own), when it finishes
// and when it connects again with another format; the sink may fail a write. Whatever the
// order, the writer must deliver exactly the bytes of the stream that lie inside the range,
// in order, once each, keep its counters as documented, raise one range end per finished
// range and leave a WAV file whose header counts exactly the data behind it (and its pad byte). The model
// below knows nothing of the writer's arithmetic: it intersects each buffer with the range
// as two intervals of stream offsets and slices the expected bytes out of the buffer itself.
//
// Input layout (all numbers little-endian; the input simply ends where its bytes end):
//   byte 0         mode: bit 0 set = the output is a file, clear = a host sink
//   then operations, each one opcode byte b followed by its operands:
//     b & 3 == 0   Write of a buffer of u16 bytes              (operand: u16 length)
//     b & 3 == 1   Write of a buffer of u8 bytes               (operand: u8 length)
//                  each delivered to be gathered when b & 4 (Delivery::MayGather), at once
//                  otherwise
//     b & 3 == 2   Connect: the input pin's media type check of a PCM block, then the range
//                  and the output (operands: u16 channels, u16 bits per sample, u32 samples
//                  per second, i64 start time, i64 stop time, in 100 ns units); the block's
//                  nBlockAlign by (b >> 2) & 3: 1 channels x bits / 8, 2 zero (the writer
//                  derives it), else channels x the whole bytes that hold a sample. A file
//                  output gets a new name at each connection, so the file it replaces can be
//                  checked.
//     b & 3 == 3   by (b >> 2) & 3: 0 Finish; 1 the sink fails the next Write operation;
//                  2 a Write of a negative length; 3 a Write of length 0
// The bytes of every buffer are a function of the offset of the buffer's first byte among
// all bytes offered since the connection, so a byte delivered twice, out of place or from
// the wrong buffer shows.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/WavWriterCore.h"
#include "filter/StorableFormat.h"
#include "tests/core/CoreTestSupport.h"

namespace {

void Require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "write path differs from the model: %s\n", what);
        std::abort();
    }
}

class Input {
public:
    Input(const uint8_t *data, size_t size) : data(data), size(size) {}

    bool Has(size_t bytes) const { return size - at >= bytes; }
    uint64_t Take(size_t bytes) // little-endian; call only after Has(bytes)
    {
        uint64_t value = 0;
        for (size_t i = 0; i < bytes; ++i)
            value |= uint64_t(data[at + i]) << (8 * i);
        at += bytes;
        return value;
    }

private:
    const uint8_t *data;
    size_t size;
    size_t at = 0;
};

using Int128 = __int128;

constexpr Int128 kInt64Max = INT64_MAX;
constexpr Int128 kInt64Min = INT64_MIN;

// The connection as the upstream pin offers it, and what follows from it alone.
struct Offer {
    WORD channels;
    WORD bits;
    DWORD rate;
    WORD blockAlign; // as the block gives it; 0: not given

    DWORD ContainerBytes() const { return (DWORD(bits) + 7) / 8; }
    // The stream's frame: the block's, or channels x containers when it gives none.
    int64_t Frame() const { return blockAlign ? blockAlign : int64_t(channels) * ContainerBytes(); }
};

// A time as a byte offset: whole frames (truncated toward zero) of the stream's frame; exact
// in 128 bits, then saturated to 64.
int64_t ModelOffset(int64_t time, const Offer &offer)
{
    const Int128 value = Int128(time) * offer.rate / 10'000'000 * offer.Frame();
    return value > kInt64Max ? INT64_MAX : value < kInt64Min ? INT64_MIN : int64_t(value);
}

enum class Target { None, Sink, File };

// What the writer should have done so far, in terms of stream offsets and bytes.
struct Model {
    Target target = Target::None;
    int64_t startByte = 0;
    int64_t stopByte = 0; // 0 or less: no end
    bool rangeDone = false;
    int64_t position = 0;
    int64_t written = 0;
    int rangeEnds = 0;
    int sinkCloses = 0;
    std::vector<BYTE> sinkBytes; // everything the sink took, over all connections
    std::vector<BYTE> fileData;  // the data of the file of the current connection
    std::string filePath;        // and its name
    Offer fileOffer{};           // and the connection it was opened for
};

// A buffer whose first byte is offered at `offset` of the connection's stream, filled with a
// pattern that repeats only after a prime number of bytes longer than any buffer. Buffers
// are placed at the very end of one heap block of the largest length, so a read past a
// buffer's end is caught, without a fresh allocation (and fresh pages) for every write.
const BYTE *FillBuffer(int64_t offset, size_t length)
{
    constexpr size_t kLargest = 65535;
    constexpr size_t kPeriod = 65537;
    static const std::vector<BYTE> pattern = [] {
        std::vector<BYTE> bytes(2 * kPeriod);
        for (size_t i = 0; i < bytes.size(); ++i) {
            const size_t at = i % kPeriod;
            bytes[i] = BYTE(at * 131 + (at >> 8) * 7);
        }
        return bytes;
    }();
    static std::vector<BYTE> block(kLargest);
    BYTE *buffer = block.data() + kLargest - length;
    if (length > 0)
        std::memcpy(buffer, pattern.data() + uint64_t(offset) % kPeriod, length);
    return buffer;
}

bool SameBytes(const BYTE *a, const BYTE *b, size_t count) { return count == 0 || std::memcmp(a, b, count) == 0; }

uint32_t U32(const std::vector<BYTE> &b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint16_t U16(const std::vector<BYTE> &b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

bool ReadWholeFile(const std::string &path, std::vector<BYTE> *bytes)
{
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes->clear();
    BYTE chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes->insert(bytes->end(), chunk, chunk + got);
    std::fclose(file);
    return true;
}

// A finished file: absent when the connection delivered nothing, otherwise the 44-byte
// header for the file's format, exactly the delivered bytes and, behind data of odd length,
// the pad byte 0 that the RIFF size counts.
void CheckFinishedFile(const Model &model)
{
    std::vector<BYTE> bytes;
    const bool exists = ReadWholeFile(model.filePath, &bytes);
    if (model.written == 0) {
        Require(!exists, "a finished output without data is deleted");
        return;
    }
    Require(exists, "a finished output with data exists");
    const size_t pad = model.fileData.size() & 1;
    Require(bytes.size() == 44 + model.fileData.size() + pad, "the file is the header, the data and the pad byte");
    Require(std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(&bytes[8], "WAVEfmt ", 8) == 0 &&
                std::memcmp(&bytes[36], "data", 4) == 0,
            "the header's tags");
    Require(U32(bytes, 4) == model.fileData.size() + pad + 36, "the RIFF size");
    Require(U32(bytes, 40) == model.fileData.size(), "the data size");
    // PCM in whole-byte containers: the stream's frames are the header's.
    const Offer &f = model.fileOffer;
    Require(U16(bytes, 20) == WAVE_FORMAT_PCM, "the format tag");
    Require(U16(bytes, 22) == f.channels, "the channels");
    Require(U32(bytes, 24) == f.rate, "the sample rate");
    Require(U16(bytes, 34) == 8 * f.ContainerBytes(), "the bits per sample, as their container");
    Require(U16(bytes, 32) == f.Frame(), "the block align is the stream's frame");
    Require(U32(bytes, 28) == uint64_t(f.Frame()) * f.rate, "the byte rate");
    Require(SameBytes(model.fileData.data(), bytes.data() + 44, model.fileData.size()), "the data bytes");
    Require(pad == 0 || bytes.back() == 0, "the pad byte");
}

// The input pin's check of the media type the upstream pin offers: a plain WAVEFORMATEX
// block, for the output and the range the connection has.
bool CheckedFormat(const Offer &offer, const FormatNeeds &needs, AudioFormat *format)
{
    WAVEFORMATEX wave = {};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = offer.channels;
    wave.nSamplesPerSec = offer.rate;
    wave.wBitsPerSample = offer.bits;
    wave.nBlockAlign = offer.blockAlign;
    wave.nAvgBytesPerSec = offer.blockAlign * offer.rate;
    AM_MEDIA_TYPE type = {};
    type.majortype = MEDIATYPE_Audio;
    type.subtype = MEDIASUBTYPE_PCM;
    type.formattype = FORMAT_WaveFormatEx;
    type.cbFormat = sizeof wave;
    type.pbFormat = reinterpret_cast<BYTE *>(&wave);
    return ReadStorableFormat(&type, needs, format) == S_OK;
}

// Each connection in file mode names a file of its own, so that the file an output replaces
// can still be read after the new one is open.
std::string FileName(const std::string &folder, int connection)
{
    return folder + "/out" + std::to_string(connection) + ".wav";
}

bool SetName(CWavWriterCore &core, const std::string &path)
{
    return core.SetFileName(std::wstring(path.begin(), path.end()).c_str()) == S_OK;
}

struct Harness {
    bool fileMode;
    std::string folder;
    int connections = 0;
    CWavWriterCore core;
    CRecordingSink sink;
    CRangeEndCounter ends;
    Model model;
    int64_t offered = 0; // bytes offered since the connection: the next buffer's offset
    size_t sinkBytesChecked = 0; // the sink's bytes before this were compared already

    Harness(bool fileMode, const std::string &folder) : fileMode(fileMode), folder(folder)
    {
        core.SetRangeEndHandler(&ends);
        Require(SetName(core, FileName(folder, 0)), "the name is taken");
    }

    ~Harness()
    {
        for (int i = 0; i <= connections; ++i)
            std::remove(FileName(folder, i).c_str());
    }

    void CheckCounters()
    {
        // Gathered bytes are taken but counted only once they are written.
        const LONG gathered = CoreTestAccess::Gathered(core);
        Require(gathered == 0 || fileMode, "only a file gathers");
        Require(core.StreamPosition() + gathered == model.position, "the stream position");
        Require(core.BytesWritten() + gathered == model.written, "the bytes written");
        Require(ends.ends == model.rangeEnds, "the range ends");
        Require(sink.Closes() == model.sinkCloses, "the sink's Close calls");
        const std::vector<BYTE> taken = sink.Bytes(sinkBytesChecked);
        Require(sinkBytesChecked + taken.size() == model.sinkBytes.size(), "the number of bytes the sink took");
        Require(SameBytes(taken.data(), model.sinkBytes.data() + sinkBytesChecked, taken.size()),
                "the bytes the sink took");
        sinkBytesChecked += taken.size();
    }

    // The target goes: the sink is closed and let go, the file gets its final header.
    void ModelFinish()
    {
        if (model.target == Target::Sink)
            ++model.sinkCloses;
        const bool fileFinished = model.target == Target::File;
        model.target = Target::None;
        if (fileFinished)
            CheckFinishedFile(model);
    }

    void Write(LONG length, bool sinkFails, CWavWriterCore::Delivery delivery = CWavWriterCore::Delivery::Now)
    {
        const BYTE *buffer = FillBuffer(offered, length > 0 ? size_t(length) : 0);
        sink.SetWriteResult(sinkFails ? E_FAIL : S_OK);
        const HRESULT hr = core.Write(buffer, length, delivery);
        sink.SetWriteResult(S_OK);
        if (length > 0)
            offered += length;

        HRESULT expected = S_OK;
        if (length > 0 && !model.rangeDone) {
            const int64_t from = model.position, to = model.position + length;
            if (to <= model.startByte) {
                model.position = to;
            } else {
                const int64_t lo = std::max(from, model.startByte);
                const int64_t hi = model.stopByte > 0 ? std::min(to, model.stopByte) : to;
                const int64_t count = hi > lo ? hi - lo : 0;
                if (model.stopByte > 0 && to > model.stopByte)
                    model.rangeDone = true;
                bool delivered = count == 0; // nothing to deliver goes on to the range end
                if (count > 0 && model.target != Target::None) {
                    if (model.target == Target::Sink && sinkFails) {
                        expected = E_FAIL;
                    } else {
                        const BYTE *first = buffer + (lo - from);
                        auto &out = model.target == Target::Sink ? model.sinkBytes : model.fileData;
                        out.insert(out.end(), first, first + count);
                        model.position = lo + count;
                        model.written += count;
                        delivered = true;
                    }
                }
                if (delivered && model.rangeDone) {
                    ModelFinish();
                    ++model.rangeEnds;
                }
            }
        }
        Require(hr == expected, "the result of Write");
        CheckCounters();
    }

    void Connect(const Offer &offer, int64_t start, int64_t stop)
    {
        FormatNeeds needs;
        needs.toSink = !fileMode;
        needs.rangeSet = start != 0 || stop != 0;
        AudioFormat format;
        if (!CheckedFormat(offer, needs, &format))
            return; // the pin refuses the type: no connection
        if (fileMode)
            Require(offer.Frame() == int64_t(offer.channels) * offer.ContainerBytes() && offer.Frame() <= 0xFFFF,
                    "a file is opened only for frames its header describes");
        if (fileMode) {
            ++connections;
            Require(SetName(core, FileName(folder, connections)), "the name is taken");
        }
        core.SetFormat(format);
        core.SetStartTime(start);
        core.SetStopTime(stop);
        const HRESULT range = core.ComputeRange();
        if (stop != 0 && start > stop) {
            Require(range == E_UNEXPECTED, "a start after the stop is refused");
            return;
        }
        Require(range == S_OK, "the range is accepted");
        model.startByte = ModelOffset(start, offer);
        model.stopByte = ModelOffset(stop, offer);
        model.rangeDone = false;
        if (!fileMode)
            Require(core.SetSink(&sink) == S_OK, "the sink is installed");
        Require(core.OpenOutput() == S_OK, "the output opens");
        // A file still open from the earlier connection was finished first.
        if (model.target == Target::File)
            ModelFinish();
        model.target = fileMode ? Target::File : Target::Sink;
        model.position = 0;
        model.written = 0;
        model.fileData.clear();
        model.filePath = FileName(folder, connections);
        model.fileOffer = offer;
        offered = 0;
        CheckCounters();
    }

    void Finish()
    {
        Require(core.Finish() == S_OK, "Finish succeeds");
        ModelFinish();
        CheckCounters();
    }
};

// A fresh folder for one input's outputs, in memory where the system has a tmpfs (the
// harness writes millions of small files); empty again and removed when the input is done.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        pattern += "/zelvo-write-path-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        Require(mkdtemp(name.data()) != nullptr, "a scratch folder");
        path = name.data();
    }
    ~ScratchFolder() { rmdir(path.c_str()); }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    std::string path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input input(data, size);
    if (!input.Has(1))
        return 0;
    const bool fileMode = input.Take(1) & 1;
    const ScratchFolder folder;
    {
        Harness harness(fileMode, folder.path);
        bool sinkFailsNext = false;
        while (input.Has(1)) {
            const uint8_t op = uint8_t(input.Take(1));
            switch (op & 3) {
            case 0:
            case 1: {
                const size_t bytes = (op & 3) == 0 ? 2 : 1;
                if (!input.Has(bytes))
                    break;
                harness.Write(LONG(input.Take(bytes)), sinkFailsNext,
                              op & 4 ? CWavWriterCore::Delivery::MayGather : CWavWriterCore::Delivery::Now);
                sinkFailsNext = false;
                break;
            }
            case 2: {
                if (!input.Has(24))
                    break;
                Offer offer{};
                offer.channels = WORD(input.Take(2));
                offer.bits = WORD(input.Take(2));
                offer.rate = DWORD(input.Take(4));
                const int64_t start = int64_t(input.Take(8));
                const int64_t stop = int64_t(input.Take(8));
                const uint32_t containers = uint32_t(offer.channels) * offer.ContainerBytes();
                const uint32_t truncated = uint32_t(offer.channels) * offer.bits / 8;
                const int form = (op >> 2) & 3;
                offer.blockAlign = WORD(form == 1 ? truncated : form == 2 ? 0 : containers);
                harness.Connect(offer, start, stop);
                break;
            }
            default:
                switch ((op >> 2) & 3) {
                case 0:
                    harness.Finish();
                    break;
                case 1:
                    sinkFailsNext = true;
                    break;
                case 2:
                    harness.Write(-1 - LONG(op >> 4), sinkFailsNext);
                    sinkFailsNext = false;
                    break;
                default:
                    harness.Write(0, sinkFailsNext);
                    sinkFailsNext = false;
                    break;
                }
            }
        }
        // The owner finishes the output before the writer goes.
        harness.Finish();
    }
    return 0;
}
