#include "SndfileInput.h"

#include <cstring>

#include <unistd.h>

#include "HostSystem.h"
#include "ProgressLine.h"
#include "WidePath.h"

namespace {

struct Decoding {
    int subtype;           // SF_FORMAT_* subtype of the input
    int bitsPerSample;     // of the bytes delivered
    bool isFloat;
};

// What each of libsndfile's encodings becomes. Anything not listed (lossy, companded, ADPCM)
// is decoded to 16-bit.
const Decoding kDecodings[] = {
    {SF_FORMAT_PCM_S8, 8, false},   {SF_FORMAT_PCM_U8, 8, false},   {SF_FORMAT_DPCM_8, 8, false},
    {SF_FORMAT_PCM_16, 16, false},  {SF_FORMAT_DPCM_16, 16, false}, {SF_FORMAT_DWVW_16, 16, false},
    {SF_FORMAT_ALAC_16, 16, false}, {SF_FORMAT_PCM_24, 24, false},  {SF_FORMAT_DWVW_24, 24, false},
    {SF_FORMAT_ALAC_20, 24, false}, {SF_FORMAT_ALAC_24, 24, false}, {SF_FORMAT_PCM_32, 32, false},
    {SF_FORMAT_ALAC_32, 32, false}, {SF_FORMAT_DWVW_N, 32, false},  {SF_FORMAT_FLOAT, 32, true},
    {SF_FORMAT_DOUBLE, 64, true},
};
const Decoding kDefaultDecoding = {0, 16, false};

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

void PutLittleEndian(unsigned char *out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

SndfileInput::~SndfileInput()
{
    if (file)
        sf_close(file);
}

bool SndfileInput::Open(const std::string &path, std::string *sentence)
{
    const bool standardInput = path == "-";
    name = standardInput ? "standard input" : "input '" + ShownName(path) + "'";
    if (!standardInput && !CheckInputFile(path, sentence))
        return false;
    SF_INFO info{};
    file = standardInput ? sf_open_fd(STDIN_FILENO, SFM_READ, &info, SF_FALSE) : sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        const int error = sf_error(nullptr);
        *sentence = error == SF_ERR_UNRECOGNISED_FORMAT
                        ? name + " is not in an audio format the tool can read."
                        : "cannot read " + name + ": " + LibraryText(sf_error_number(error)) + ".";
        return false;
    }

    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const int endian = info.format & SF_FORMAT_ENDMASK;
    if (standardInput && major == SF_FORMAT_RF64) {
        // libsndfile misplaces the samples of an RF64 stream it cannot seek in: it drops bytes
        // of the data without an error, so such a stream is refused rather than trimmed wrong.
        *sentence = "standard input holds an RF64 stream, which the tool reads only from a file: name the file instead.";
        return false;
    }
    Decoding decoding = kDefaultDecoding;
    for (const Decoding &row : kDecodings) {
        if (row.subtype == subtype)
            decoding = row;
    }
    passThrough = IsWaveContainer(major) && IsStoredAsIs(subtype) && endian != SF_ENDIAN_BIG;
    format = StreamFormat{info.channels, decoding.bitsPerSample, info.samplerate, decoding.isFloat};
    // On a pipe the header's length is what the writer of the stream put there before it knew
    // the length (ffmpeg writes 0xFFFFFFFF): the stream is read to its end. libsndfile gives
    // SF_COUNT_MAX for a file that does not declare its length (a FLAC stream's total of 0).
    frames = info.seekable && info.frames != SF_COUNT_MAX ? info.frames : -1;
    if (format.channels <= 0 || format.channels > 0xFFFF || format.samplesPerSec <= 0) {
        *sentence = name + " has a format the writer cannot store (" + DescribeFormat(format) + ").";
        return false;
    }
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

bool SndfileInput::SeekToFrame(std::int64_t frame)
{
    if (sf_seek(file, frame, SEEK_SET) != frame)
        return false;
    bytesRead = frame * format.BlockAlign();
    return true;
}

long SndfileInput::Read(unsigned char *buffer, long capacity)
{
    const int blockAlign = format.BlockAlign();
    const sf_count_t wanted = capacity / blockAlign;
    if (wanted <= 0)
        return 0;
    if (passThrough) {
        const sf_count_t read = sf_read_raw(file, buffer, wanted * blockAlign);
        if (read < 0 || (read == 0 && sf_error(file) != SF_ERR_NO_ERROR))
            return -1;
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
        return sf_error(file) != SF_ERR_NO_ERROR ? -1 : 0;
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

std::string SndfileInput::ReadError() const
{
    const int blockAlign = format.BlockAlign();
    return name + " is damaged at " + FormatDuration(blockAlign > 0 ? bytesRead / blockAlign : 0, format.samplesPerSec) +
           ": " + LibraryText(sf_strerror(file));
}
