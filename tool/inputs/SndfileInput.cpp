#include "tool/inputs/SndfileInput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "format/WavLimits.h"
#include "tool/host_system/FileDescriptor.h"
#include "tool/inputs/FlacChannelMask.h"
#include "tool/host_system/HostSystem.h"
#include "tool/cli/ProgressLine.h"

namespace {

struct Decoding {
    int subtype;       // SF_FORMAT_* subtype of the input
    int bitsPerSample; // of the bytes delivered
    bool isFloat;
    int storedBytes;   // of a sample in the input; 0 when the encoding varies
};

// What each of libsndfile's encodings becomes. Anything not listed (lossy, ADPCM) is decoded
// to 16-bit.
const Decoding kDecodings[] = {
    {SF_FORMAT_PCM_S8, 8, false, 1},   {SF_FORMAT_PCM_U8, 8, false, 1},   {SF_FORMAT_DPCM_8, 8, false, 1},
    {SF_FORMAT_PCM_16, 16, false, 2},  {SF_FORMAT_DPCM_16, 16, false, 2}, {SF_FORMAT_DWVW_16, 16, false, 0},
    {SF_FORMAT_ALAC_16, 16, false, 0}, {SF_FORMAT_PCM_24, 24, false, 3},  {SF_FORMAT_DWVW_24, 24, false, 0},
    {SF_FORMAT_ALAC_20, 24, false, 0}, {SF_FORMAT_ALAC_24, 24, false, 0}, {SF_FORMAT_PCM_32, 32, false, 4},
    {SF_FORMAT_ALAC_32, 32, false, 0}, {SF_FORMAT_DWVW_N, 32, false, 0},  {SF_FORMAT_FLOAT, 32, true, 4},
    {SF_FORMAT_DOUBLE, 64, true, 8},   {SF_FORMAT_ULAW, 16, false, 1},    {SF_FORMAT_ALAW, 16, false, 1},
};
const Decoding kDefaultDecoding = {0, 16, false, 0};

const Decoding &DecodingOf(int subtype)
{
    for (const Decoding &row : kDecodings) {
        if (row.subtype == subtype)
            return row;
    }
    return kDefaultDecoding;
}

// Formats libsndfile reads only where it can seek, by the bytes they start with: from a pipe
// it loses sync (FLAC), reads no samples (CAF) or refuses (VOC).
struct SeekingFormat {
    const char *magic;
    const char *name;
};
const SeekingFormat kSeekingFormats[] = {{"fLaC", "FLAC"}, {"caff", "CAF"}, {"Creative Voice File", "VOC"}};

// A declared length past this many frames (years of audio) is what libsndfile counts to the
// end of an input of unknown length for a header that declares none (IRCAM, raw-like formats).
constexpr std::int64_t kMostDeclaredFrames = std::int64_t{1} << 48;
// The sample bytes sox declares in the AIFF header of a stream it cannot go back in (a pipe)
// when it does not know the length.
constexpr std::int64_t kSoxUnknownAiffBytes = 0x7F000000;

// Formats whose samples run to the end of the input when their header gives no length (IRCAM
// never does, AU may not): bytes there that make no whole frame are a frame cut off.
bool RunsToTheEnd(int major)
{
    return major == SF_FORMAT_IRCAM || major == SF_FORMAT_AU;
}

// libsndfile's texts, some of which end in a period of their own, as the middle of a sentence.
std::string LibraryText(const char *text)
{
    std::string phrase = text ? text : "";
    while (!phrase.empty() && (phrase.back() == '.' || phrase.back() == ' ' || phrase.back() == '\n'))
        phrase.pop_back();
    return phrase;
}

// Containers whose data chunk holds little-endian samples exactly as the WAV file stores them.
bool IsWaveContainer(int major)
{
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_W64 || major == SF_FORMAT_RF64;
}

bool IsStoredAsIs(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        return true;
    default:
        return false;
    }
}

// The speaker position of one of libsndfile's channel map entries; 0 for one a WAV file's mask
// has no bit for.
std::uint32_t SpeakerOf(int position)
{
    switch (position) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT: return 0x1;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT: return 0x2;
    case SF_CHANNEL_MAP_MONO:
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER: return 0x4;
    case SF_CHANNEL_MAP_LFE: return 0x8;
    case SF_CHANNEL_MAP_REAR_LEFT: return 0x10;
    case SF_CHANNEL_MAP_REAR_RIGHT: return 0x20;
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER: return 0x40;
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER: return 0x80;
    case SF_CHANNEL_MAP_REAR_CENTER: return 0x100;
    case SF_CHANNEL_MAP_SIDE_LEFT: return 0x200;
    case SF_CHANNEL_MAP_SIDE_RIGHT: return 0x400;
    case SF_CHANNEL_MAP_TOP_CENTER: return 0x800;
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT: return 0x1000;
    case SF_CHANNEL_MAP_TOP_FRONT_CENTER: return 0x2000;
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT: return 0x4000;
    case SF_CHANNEL_MAP_TOP_REAR_LEFT: return 0x8000;
    case SF_CHANNEL_MAP_TOP_REAR_CENTER: return 0x10000;
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT: return 0x20000;
    default: return 0;
    }
}

// The WAV speaker mask of libsndfile's channel map. A WAV file's channels lie in the order of
// the mask's bits, so a map that has a channel without a position, or positions in another
// order, gives none (0): the writer then writes no speaker assignment rather than a wrong one.
std::uint32_t ChannelMapMask(SNDFILE *file, int channels)
{
    std::vector<int> map(static_cast<std::size_t>(channels));
    if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(map.size() * sizeof(int))) != SF_TRUE)
        return 0;
    std::uint32_t mask = 0;
    for (const int position : map) {
        const std::uint32_t speaker = SpeakerOf(position);
        if (speaker <= mask)
            return 0; // no position, or one not above the channel before it
        mask |= speaker;
    }
    return mask;
}

// The INFO id of each of libsndfile's strings; its license string has none.
struct StringTag {
    int type;
    const char *id;
};

const StringTag kStringTags[] = {
    {SF_STR_TITLE, "INAM"},     {SF_STR_ARTIST, "IART"},   {SF_STR_COMMENT, "ICMT"},
    {SF_STR_DATE, "ICRD"},      {SF_STR_ALBUM, "IPRD"},    {SF_STR_SOFTWARE, "ISFT"},
    {SF_STR_COPYRIGHT, "ICOP"}, {SF_STR_GENRE, "IGNR"},    {SF_STR_TRACKNUMBER, "ITRK"},
};

// The tags libsndfile read of the file's header: its strings (a WAV file's INFO entries, a
// FLAC or Ogg file's Vorbis comments, an AIFF file's name, author, copyright and
// annotation chunks) as INFO entries, and a WAV file's "bext" chunk.
WavTags LibraryTags(SNDFILE *file)
{
    WavTags tags;
    for (const StringTag &tag : kStringTags) {
        const char *text = sf_get_string(file, tag.type);
        const std::string utf8 = text ? FieldText(text, std::strlen(text), kMaxInfoTextBytes) : std::string();
        SetInfoTag(tags.info, tag.id, utf8);
    }
    using BroadcastInfo = SF_BROADCAST_INFO_VAR(kMaxCodingHistoryBytes);
    auto bext = std::make_unique<BroadcastInfo>();
    if (sf_command(file, SFC_GET_BROADCAST_INFO, bext.get(), static_cast<int>(sizeof *bext)) == SF_TRUE) {
        const std::size_t history = std::min<std::size_t>(bext->coding_history_size, kMaxCodingHistoryBytes);
        tags.bext = BroadcastTags{FieldText(bext->description, sizeof bext->description, kBextDescriptionBytes),
                                  FieldText(bext->originator, sizeof bext->originator, kBextOriginatorBytes),
                                  FieldText(bext->coding_history, history, kMaxCodingHistoryBytes),
                                  std::uint64_t{bext->time_reference_high} << 32 | bext->time_reference_low};
    }
    return tags;
}

// The mask a FLAC file's Vorbis comment states (libsndfile gives no channel map of FLAC),
// when it has a position for each channel; 0 otherwise.
std::uint32_t FlacCommentMask(const InputDescriptor &input, int channels)
{
    const std::uint32_t mask = FlacChannelMask(input.Size(), [&input](std::int64_t offset, void *buffer, std::size_t bytes) {
        std::size_t done = 0;
        while (done < bytes) {
            const ssize_t got = pread(input.Get(), static_cast<char *>(buffer) + done, bytes - done,
                                      static_cast<off_t>(input.Start() + offset + static_cast<std::int64_t>(done)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    });
    return std::bitset<32>(mask).count() == static_cast<std::size_t>(channels) ? mask : 0;
}

void PutLittleEndian(unsigned char *out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// A file as libsndfile sees an input whose length it cannot know, through its virtual I/O:
// what the header declares is then not cut to what the file holds.
struct EndlessFile {
    int descriptor;
    std::int64_t start;
    std::int64_t size;
    sf_count_t position = 0;

    static sf_count_t Length(void *) { return SF_COUNT_MAX; }
    static sf_count_t Seek(sf_count_t offset, int whence, void *user)
    {
        auto &file = *static_cast<EndlessFile *>(user);
        file.position = whence == SEEK_SET ? offset : whence == SEEK_CUR ? file.position + offset : SF_COUNT_MAX + offset;
        return file.position;
    }
    static sf_count_t Read(void *buffer, sf_count_t count, void *user)
    {
        auto &file = *static_cast<EndlessFile *>(user);
        if (file.position < 0 || file.position >= file.size)
            return 0;
        ssize_t got = -1;
        do
            got = pread(file.descriptor, buffer, static_cast<std::size_t>(std::min(count, file.size - file.position)),
                        static_cast<off_t>(file.start + file.position));
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return 0;
        file.position += got;
        return got;
    }
    static sf_count_t Tell(void *user) { return static_cast<EndlessFile *>(user)->position; }
};

} // namespace

// The thread that hands a stream on to libsndfile: it writes what arrives into a pipe whose
// other end libsndfile reads. It closes its end at the stream's end, after a read error and
// when the process is asked to end, so that a read of libsndfile's always returns; it stops
// when libsndfile's end is closed.
class SndfileInput::Feed {
public:
    explicit Feed(std::shared_ptr<InputStream> stream) : stream(std::move(stream)) {}
    ~Feed()
    {
        readEnd.Reset();
        if (thread.joinable())
            thread.join(); // which closes the write end; else its owner does
    }
    Feed(const Feed &) = delete;
    Feed &operator=(const Feed &) = delete;

    // false when the pipe cannot be had.
    bool Start()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return false;
        readEnd.Attach(ends[0]);
        writeEnd.Attach(ends[1]);
        if (fcntl(writeEnd.Get(), F_SETFL, O_NONBLOCK) != 0)
            return false;
        thread = std::thread(&Feed::Run, this);
        return true;
    }

    // libsndfile's end.
    int Descriptor() const { return readEnd.Get(); }

    // Waits until libsndfile's end has bytes or has reached the stream's end: the bytes there
    // (0 at the end); -1 once the process has been asked to end.
    long Arrived() const
    {
        if (WaitUntilReady(readEnd.Get(), POLLIN) == Readiness::Interrupted)
            return -1;
        int bytes = 0;
        return ioctl(readEnd.Get(), FIONREAD, &bytes) == 0 ? bytes : 0;
    }

    // errno of a failed read of the stream, 0 without one.
    int Error() const { return error.load(); }

    // The stream's bytes libsndfile has read so far.
    std::int64_t Consumed() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        int waiting = 0;
        return pumped - (ioctl(readEnd.Get(), FIONREAD, &waiting) == 0 ? waiting : 0);
    }

private:
    void Run()
    {
        std::vector<unsigned char> buffer(64 << 10);
        for (bool open = true; open;) {
            // Watching its own end, which reports an error once libsndfile's end is closed.
            const long got = stream->ReadSome(buffer.data(), buffer.size(), writeEnd.Get());
            if (got < 0 && !stream->Interrupted())
                error = stream->Error();
            for (long done = 0; open && done < got;) {
                if (WaitUntilReady(writeEnd.Get(), POLLOUT) == Readiness::Interrupted) {
                    open = false;
                    break;
                }
                ssize_t written = 0;
                {
                    // Never waits: the end is non-blocking.
                    const std::lock_guard<std::mutex> lock(mutex);
                    written = write(writeEnd.Get(), buffer.data() + done, static_cast<std::size_t>(got - done));
                    pumped += std::max<ssize_t>(written, 0);
                }
                if (written > 0)
                    done += written;
                else if (written < 0 && errno != EAGAIN && errno != EINTR)
                    open = false; // libsndfile's end is closed
            }
            open = open && got > 0;
        }
        writeEnd.Reset();
    }

    const std::shared_ptr<InputStream> stream;
    CFileDescriptor readEnd;
    CFileDescriptor writeEnd;
    std::thread thread;
    std::atomic<int> error{0};
    mutable std::mutex mutex; // the pumped count with the bytes in the pipe
    std::int64_t pumped = 0;  // written into the pipe
};

SndfileInput::SndfileInput() = default;

SndfileInput::~SndfileInput()
{
    if (file)
        sf_close(file);
}

bool SndfileInput::OpenFile(const std::string &path, std::shared_ptr<InputDescriptor> input, std::string *sentence)
{
    descriptor = std::move(input);
    name = descriptor->Name();
    SF_INFO info{};
    file = path == "-" ? sf_open_fd(descriptor->Get(), SFM_READ, &info, SF_FALSE) : sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        const int error = sf_error(nullptr);
        *sentence = error == SF_ERR_UNRECOGNISED_FORMAT
                        ? name + " is not in an audio format the tool can read."
                        : "cannot read " + name + ": " + LibraryText(sf_error_number(error)) + ".";
        return false;
    }
    if (!TakeFormat(info, sentence))
        return false;
    if (format.channelMask == 0 && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && descriptor->IsFile())
        format.channelMask = FlacCommentMask(*descriptor, format.channels);
    // libsndfile gives SF_COUNT_MAX for a file that does not declare its length (a FLAC
    // stream's total of 0): it is read to its end.
    frames = info.frames != SF_COUNT_MAX ? info.frames : -1;
    // libsndfile cuts what a header declares to what the file holds; read as endless, the
    // header tells its own length, which a file cut short does not reach.
    EndlessFile endless{descriptor->Get(), descriptor->Start(), descriptor->Size()};
    SF_VIRTUAL_IO io{&EndlessFile::Length, &EndlessFile::Seek, &EndlessFile::Read, nullptr, &EndlessFile::Tell};
    SF_INFO endlessInfo{};
    SNDFILE *header = sf_open_virtual(&io, SFM_READ, &endlessInfo, &endless);
    const std::int64_t declared = header ? Declared(endlessInfo) : -1;
    if (header)
        sf_close(header);
    declaredFrames = frames >= 0 && declared > frames ? declared : frames;
    runsToTheEnd = header && declared < 0 && storedFrameBytes > 0 && RunsToTheEnd(info.format & SF_FORMAT_TYPEMASK);
    dataStart = endless.position; // where libsndfile left it: the first sample
    // A file that ends within a frame is read one frame further, to its end, which says so.
    if (frames >= 0 && runsToTheEnd && (descriptor->Size() - dataStart) % storedFrameBytes != 0)
        declaredFrames = frames + 1;
    return true;
}

bool SndfileInput::OpenStream(std::shared_ptr<InputStream> input, std::string *sentence)
{
    name = input->Name();
    for (const SeekingFormat &seeking : kSeekingFormats) {
        char start[32];
        const std::size_t length = std::strlen(seeking.magic);
        if (input->ReadAt(0, start, length) && std::memcmp(start, seeking.magic, length) == 0) {
            *sentence = name + " holds a " + seeking.name +
                        " stream, which the tool cannot read from a pipe (it is read by seeking in it): write it "
                        "to a file and name the file instead.";
            return false;
        }
    }
    if (input->Interrupted()) {
        sentence->clear();
        return false;
    }
    input->DeliverFrom(0);
    feed = std::make_unique<Feed>(input);
    if (!feed->Start()) {
        *sentence = "cannot read " + name + ": " + ErrnoText(errno) + ".";
        return false;
    }
    SF_INFO info{};
    file = sf_open_fd(feed->Descriptor(), SFM_READ, &info, SF_FALSE);
    if (InterruptStatus() != 0) { // the feed stopped: libsndfile met the end of what it had
        sentence->clear();
        return false;
    }
    if (!file) {
        const int error = sf_error(nullptr);
        *sentence = error == SF_ERR_UNRECOGNISED_FORMAT
                        ? name + " is not in an audio format the tool can read."
                        : "cannot read " + name + ": " + LibraryText(sf_error_number(error)) + ".";
        return false;
    }
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64) {
        // libsndfile misplaces the samples of an RF64 stream it cannot seek in: it drops bytes
        // of the data without an error, so such a stream (one the tool's own reader does not
        // take) is refused rather than trimmed wrong.
        *sentence = name + " holds an RF64 stream in a form the tool reads only from a file: name the file instead.";
        return false;
    }
    if (!TakeFormat(info, sentence))
        return false;
    frames = declaredFrames = Declared(info);
    runsToTheEnd = declaredFrames < 0 && storedFrameBytes > 0 && RunsToTheEnd(info.format & SF_FORMAT_TYPEMASK);
    dataStart = feed->Consumed(); // libsndfile reads no further than the header before a read
    return true;
}

bool SndfileInput::TakeFormat(const SF_INFO &info, std::string *sentence)
{
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const int endian = info.format & SF_FORMAT_ENDMASK;
    const Decoding &decoding = DecodingOf(subtype);
    passThrough = IsWaveContainer(major) && IsStoredAsIs(subtype) && endian != SF_ENDIAN_BIG;
    format = StreamFormat{info.channels, decoding.bitsPerSample, info.samplerate, decoding.isFloat};
    if (format.channels <= 0 || format.channels > 0xFFFF || format.samplesPerSec <= 0) {
        *sentence = name + " has a format the writer cannot store (" + DescribeFormat(format) + ").";
        return false;
    }
    storedFrameBytes = decoding.storedBytes * format.channels;
    format.channelMask = ChannelMapMask(file, format.channels);
    tags = LibraryTags(file);
    if (subtype == SF_FORMAT_ALAC_20)
        format.validBits = 20; // in 24-bit containers
    switch (decoding.bitsPerSample) {
    case 8:
        sample = Sample::Unsigned8;
        break;
    case 24:
        sample = Sample::Signed24;
        break;
    case 32:
        sample = decoding.isFloat ? Sample::Float32 : Sample::Signed32;
        break;
    case 64:
        sample = Sample::Float64;
        break;
    default:
        sample = Sample::Signed16;
        break;
    }
    // Decoded lossy audio is clipped to the integer range instead of wrapping around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

std::int64_t SndfileInput::Declared(const SF_INFO &info) const
{
    if (info.frames < 0 || info.frames >= kMostDeclaredFrames)
        return -1;
    const int stored = DecodingOf(info.format & SF_FORMAT_SUBMASK).storedBytes * info.channels;
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF && stored > 0 && info.frames == kSoxUnknownAiffBytes / stored)
        return -1;
    return info.frames;
}

bool SndfileInput::SeekToFrame(std::int64_t frame)
{
    if (feed || sf_seek(file, frame, SEEK_SET) != frame)
        return false;
    bytesRead = frame * format.BlockAlign();
    return true;
}

long SndfileInput::Read(unsigned char *buffer, long capacity)
{
    const int blockAlign = format.BlockAlign();
    sf_count_t wanted = capacity / blockAlign;
    if (feed) {
        // No more than has arrived, so that libsndfile does not wait for more.
        const long arrived = feed->Arrived();
        if (arrived < 0)
            return 0; // the run stops
        wanted = std::min<sf_count_t>(wanted, std::max<sf_count_t>(1, arrived / std::max(1, storedFrameBytes)));
    }
    if (wanted <= 0)
        return 0;
    if (passThrough) {
        const sf_count_t read = sf_read_raw(file, buffer, wanted * blockAlign);
        if (read < 0 || (read == 0 && (sf_error(file) != SF_ERR_NO_ERROR || (feed && feed->Error() != 0))))
            return -1;
        if (read == 0)
            return EndsWithinFrame() ? -1 : 0;
        bytesRead += read / blockAlign * blockAlign;
        return static_cast<long>(read / blockAlign * blockAlign);
    }
    const std::size_t samples = static_cast<std::size_t>(wanted * format.channels);
    if (scratch.size() < samples)
        scratch.resize(samples);
    auto *asInt = reinterpret_cast<int *>(scratch.data());
    auto *asFloat = reinterpret_cast<float *>(scratch.data());
    sf_count_t framesRead = 0;
    switch (sample) {
    case Sample::Float32:
        framesRead = sf_readf_float(file, asFloat, wanted);
        break;
    case Sample::Float64:
        framesRead = sf_readf_double(file, scratch.data(), wanted);
        break;
    default:
        framesRead = sf_readf_int(file, asInt, wanted);
        break;
    }
    if (framesRead <= 0)
        return sf_error(file) != SF_ERR_NO_ERROR || (feed && feed->Error() != 0) || EndsWithinFrame() ? -1 : 0;
    bytesRead += framesRead * blockAlign;

    const sf_count_t count = framesRead * format.channels;
    const int bytes = format.bitsPerSample / 8;
    unsigned char *out = buffer;
    for (sf_count_t i = 0; i < count; ++i, out += bytes) {
        switch (sample) {
        case Sample::Unsigned8: // libsndfile's ints carry the sample in their top bits
            *out = static_cast<unsigned char>((asInt[i] >> 24) + 128);
            break;
        case Sample::Signed16:
            PutLittleEndian(out, static_cast<std::uint32_t>(asInt[i] >> 16), 2);
            break;
        case Sample::Signed24:
            PutLittleEndian(out, static_cast<std::uint32_t>(asInt[i] >> 8), 3);
            break;
        case Sample::Signed32:
            PutLittleEndian(out, static_cast<std::uint32_t>(asInt[i]), 4);
            break;
        case Sample::Float32: {
            std::uint32_t bits;
            std::memcpy(&bits, asFloat + i, 4);
            PutLittleEndian(out, bits, 4);
            break;
        }
        case Sample::Float64: {
            std::uint64_t bits;
            std::memcpy(&bits, scratch.data() + i, 8);
            PutLittleEndian(out, static_cast<std::uint32_t>(bits), 4);
            PutLittleEndian(out + 4, static_cast<std::uint32_t>(bits >> 32), 4);
            break;
        }
        }
    }
    return static_cast<long>(framesRead * blockAlign);
}

bool SndfileInput::EndsWithinFrame()
{
    if (!runsToTheEnd)
        return false;
    const std::int64_t bytes = (feed ? feed->Consumed() : descriptor->Size()) - dataStart;
    brokeInFrame = bytes % storedFrameBytes != 0;
    return brokeInFrame;
}

std::string SndfileInput::ReadError() const
{
    const int blockAlign = format.BlockAlign();
    const std::string at = FormatDuration(blockAlign > 0 ? bytesRead / blockAlign : 0, format.samplesPerSec);
    if (brokeInFrame)
        return name + " breaks off at " + at + ", within a sample frame";
    if (feed && feed->Error() != 0)
        return name + " cannot be read at " + at + ": " + ErrnoText(feed->Error());
    return name + " is damaged at " + at + ": " + LibraryText(sf_strerror(file));
}

std::unique_ptr<AudioInput> OpenAudioInput(const std::string &path, std::string *sentence)
{
    OwnReading reading;
    if (!ReadWithOwnReader(path, &reading, sentence))
        return nullptr;
    if (reading.input)
        return std::move(reading.input);
    auto sndfile = std::make_unique<SndfileInput>();
    const bool opened = reading.file ? sndfile->OpenFile(path, reading.file, sentence)
                                     : sndfile->OpenStream(reading.stream, sentence);
    if (!opened)
        return nullptr;
    return sndfile;
}
