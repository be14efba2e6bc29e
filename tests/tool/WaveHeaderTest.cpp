// The headers the tool reads itself: WAV (plain and extensible, PCM and float), RF64 and
// Wave64, with their chunks in any order before the data, and the data sizes a writer that
// could not go back leaves behind; and the headers it leaves to libsndfile.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tool/inputs/WaveHeader.h"
#include "tests/tool/TestBytes.h"

namespace {

// A fmt chunk's body: the 16 bytes of WAVEFORMAT and the bits per sample.
Bytes Fmt(int tag, int channels, std::uint32_t rate, int bits, int blockAlign = -1)
{
    // A negative blockAlign asks for the usual one, 2 x 16 / 8 = 4 for 16-bit stereo. The division
    // drops a remainder, so 12-bit mono would come out as 1; that row passes 2 itself.
    const int align = blockAlign >= 0 ? blockAlign : channels * bits / 8;
    // The byte rate follows the alignment actually written. When a row passes 6 for 16-bit stereo,
    // the rate is 44,100 x 6, and only the alignment disagrees with channels and bits.
    return Cat({Le(tag, 2), Le(channels, 2), Le(rate, 4), Le(rate * align, 4), Le(align, 2), Le(bits, 2)});
}

// WAVE_FORMAT_EXTENSIBLE with the subformat GUID of `subtag`.
Bytes FmtExtensible(int subtag, int channels, std::uint32_t rate, int bits, unsigned char guidByte = 0x00)
{
    // What follows the two bytes of subtag in the GUID. A guidByte other than 0 makes a GUID that
    // differs from the usual one in a single byte, which the parser must not take for PCM.
    const Bytes guidTail = {0x00, 0x00, guidByte, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    // 22 counts the bytes behind that field: 2 + 4 + 2 + 14. The body is therefore 16 + 2 + 22 =
    // 40 bytes, and with a 12-byte file header and two 8-byte chunk headers the samples start at
    // 68.
    return Cat({Fmt(0xFFFE, channels, rate, bits), Le(22, 2), Le(bits, 2), Le(3, 4), Le(subtag, 2), guidTail});
}

// A RIFF chunk: identifier, 32-bit size (the body's unless given), body, pad byte.
Bytes Chunk(const char *id, const Bytes &body, std::int64_t size = -1)
{
    // A given size changes only the field, never the bytes that follow, so a chunk can declare
    // 4,002 bytes and hold 400. 0 counts as given; only a negative size means the body's own.
    Bytes out = Cat({Text(id), Le(size >= 0 ? static_cast<std::uint64_t>(size) : body.size(), 4), body});
    // Chunks start at even offsets, and the pad byte is not in the size: a body of 5 bytes
    // declares 5 and occupies 8 + 5 + 1 = 14.
    if (body.size() % 2)
        out.push_back(0);
    return out;
}

Bytes Riff(const Bytes &chunks, const char *form = "RIFF")
{
    // The size counts "WAVE" and the chunks but not the 8 bytes before them. RF64, recognised here
    // by its second and third letters, has all ones instead, which refers the reader to the ds64
    // chunk.
    return Cat({Text(form), Le(form[1] == 'F' && form[2] == '6' ? 0xFFFFFFFF : 4 + chunks.size(), 4), Text("WAVE"),
                chunks});
}

Bytes Ds64(std::uint64_t riffBytes, std::uint64_t dataBytes)
{
    // The two sizes are followed by a sample count of 0 and an empty table. The body is 28 bytes
    // and the chunk 36, which puts the samples of an RF64 file with a 16-byte fmt at 12 + 36 + 24
    // + 8 = 80.
    return Chunk("ds64", Cat({Le(riffBytes, 8), Le(dataBytes, 8), Le(0, 8), Le(0, 4)}));
}

// Written out in full because its last twelve bytes are not those the other identifiers share.
const Bytes kW64Riff = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
// Follows the four letters of every other chunk name used here, and of "wave".
const Bytes kW64Tail = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

Bytes W64Guid(const char *name) { return Cat({Text(name), kW64Tail}); }

// A Wave64 chunk: GUID, 64-bit size counting the 24-byte header, body, padding to 8 bytes.
Bytes W64Chunk(const char *name, const Bytes &body)
{
    Bytes out = Cat({W64Guid(name), Le(24 + body.size(), 8), body});
    // Rounds up to a multiple of 8 with zeros: 24 + 3 = 27 becomes 32, while 24 + 16 = 40 stays.
    // The size field above keeps the length without padding, so a reader has to round it up itself
    // to find the next chunk.
    out.resize((out.size() + 7) / 8 * 8);
    return out;
}

// 40 is the GUID, the 8-byte size and the "wave" GUID. Unlike RIFF's, this size counts the whole
// file from its first byte.
Bytes W64(const Bytes &chunks) { return Cat({kW64Riff, Le(40 + chunks.size(), 8), W64Guid("wave"), chunks}); }

// The value is never compared; only the count matters.
Bytes Samples(std::size_t count) { return Bytes(count, 0x5A); }

// The file as the header reader reads it: fileBytes long, the bytes given first and zeros
// after them (a large file's samples, which the reader must not need); false for a read
// outside it.
ReadAtFunction ReaderOf(const Bytes &file, std::int64_t fileBytes)
{
    return [&file, fileBytes](std::int64_t offset, void *buffer, std::size_t bytes) {
        if (offset < 0 || offset + static_cast<std::int64_t>(bytes) > fileBytes)
            return false;
        auto *out = static_cast<unsigned char *>(buffer);
        for (std::size_t i = 0; i < bytes; ++i) {
            const auto at = static_cast<std::size_t>(offset) + i;
            out[i] = at < file.size() ? file[at] : 0;
        }
        return true;
    };
}

ReadAtFunction ReaderOf(const Bytes &file) { return ReaderOf(file, static_cast<std::int64_t>(file.size())); }

struct HeaderCase {
    const char *name;
    // A function rather than the bytes, so a file is built when its case runs.
    std::function<Bytes()> file;
    // False when the parser must decline the file; format, offset and sizes are then not compared.
    bool taken;
    StreamFormat format;
    // Counted from the start of the file to the first sample, behind the data chunk's own header.
    std::int64_t dataOffset;
    std::int64_t dataBytes;
    std::int64_t fileBytes = -1; // the size the file claims beyond its bytes here (the rest unread)
    std::int64_t declaredBytes = -1; // the data the header declares, when not dataBytes
};

// GoogleTest finds this through the argument's namespace and shows the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const HeaderCase &row, std::ostream *out) { *out << row.name; }

class WaveHeaders : public testing::TestWithParam<HeaderCase> {};

TEST_P(WaveHeaders, GiveTheSamplesPlaceAndFormat)
{
    const HeaderCase &row = GetParam();
    const Bytes file = row.file();
    const std::int64_t fileBytes = row.fileBytes >= 0 ? row.fileBytes : static_cast<std::int64_t>(file.size());
    const ReadAtFunction readAt = ReaderOf(file, fileBytes);
    WaveLayout layout;
    ASSERT_EQ(row.taken, ParseWaveHeader(fileBytes, readAt, &layout));
    if (!row.taken)
        return;
    EXPECT_EQ(row.format.channels, layout.format.channels);
    EXPECT_EQ(row.format.bitsPerSample, layout.format.bitsPerSample);
    EXPECT_EQ(row.format.samplesPerSec, layout.format.samplesPerSec);
    EXPECT_EQ(row.format.isFloat, layout.format.isFloat);
    EXPECT_EQ(row.dataOffset, layout.dataOffset);
    EXPECT_EQ(row.dataBytes, layout.dataBytes);
    EXPECT_EQ(row.declaredBytes >= 0 ? row.declaredBytes : row.dataBytes, layout.declaredBytes);
}

// Four bytes a frame, so the usual 400 bytes of samples are 100 frames.
const StreamFormat kCd{2, 16, 44100, false};
// Fills the format column of refused rows.
const StreamFormat kNone{};
// 5,368,709,120 bytes: more than a 32-bit size can hold, and a whole number of 4-byte frames.
constexpr std::uint64_t kFiveGiB = 5ULL << 30;

INSTANTIATE_TEST_SUITE_P(
    Files, WaveHeaders,
    testing::Values(
        HeaderCase{"Canonical", [] { return Riff(Cat({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", Samples(400))})); },
                   true, kCd, 44, 400},
        // A LIST chunk of odd size (and its pad byte) and a fact chunk before the data.
        HeaderCase{"ChunksBeforeTheData",
                   [] {
                       return Riff(Cat({Chunk("LIST", Text("INFOa")), Chunk("fmt ", Fmt(1, 2, 44100, 16)),
                                        Chunk("fact", Le(100, 4)), Chunk("data", Samples(400))}));
                   },
                   true, kCd, 12 + 14 + 24 + 12 + 8, 400},
        // An 18-byte fmt chunk (with cbSize) and chunks after the data.
        HeaderCase{"EighteenByteFmtAndATrailer",
                   [] {
                       return Riff(Cat({Chunk("fmt ", Cat({Fmt(3, 1, 48000, 32), Le(0, 2)})), Chunk("data", Samples(96)),
                                        Chunk("LIST", Text("INFO"))}));
                   },
                   true, StreamFormat{1, 32, 48000, true}, 46, 96},
        HeaderCase{"DataSizeZeroReadToTheEnd",
                   [] { return Riff(Cat({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", Samples(400), 0)})); }, true,
                   kCd, 44, 400},
        HeaderCase{"DataSizeUnknownReadToTheEnd",
                   [] { return Riff(Cat({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", Samples(400), 0xFFFFFFFF)})); },
                   true, kCd, 44, 400},
        HeaderCase{"DataSizeZeroWithNothingAfterIt",
                   [] { return Riff(Cat({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", {}, 0)})); }, true, kCd, 44, 0},
        // Cut short: read to the end, the declared length kept apart (in whole frames).
        HeaderCase{"CutShortReadToTheEnd",
                   [] { return Riff(Cat({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", Samples(400), 4002)})); },
                   true, kCd, 44, 400, -1, 4000},
        HeaderCase{"Rf64CutShort",
                   [] {
                       return Riff(Cat({Ds64(kFiveGiB + 72, kFiveGiB), Chunk("fmt ", Fmt(1, 2, 44100, 16)),
                                        Chunk("data", Samples(40), 0xFFFFFFFF)}),
                                   "RF64");
                   },
                   true, kCd, 80, 40, -1, static_cast<std::int64_t>(kFiveGiB)},
        HeaderCase{"Rf64SizeBeyondASignedCount",
                   [] {
                       return Riff(Cat({Ds64(~0ULL, ~0ULL), Chunk("fmt ", Fmt(1, 2, 44100, 16)),
                                        Chunk("data", Samples(40), 0xFFFFFFFF)}),
                                   "RF64");
                   },
                   true, kCd, 80, 40, -1, 0x7FFFFFFFFFFFFFFCLL},
        // A run of zeros after the fmt chunk reads as empty chunks: the walk gives up rather than
        // read a large file 8 bytes at a time.
        HeaderCase{"EmptyChunksWithoutEnd",
                   [] { return Riff(Cat({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Bytes(16)})); }, false, kNone, 0, 0,
                   std::int64_t{1} << 40},
        // A data size of 0 is an empty chunk when the RIFF size covers whole chunks after it: the
        // LIST chunk there is no audio. It means "to the end" when the RIFF size is unknown or ends
        // at the data chunk's header (a placeholder never filled in).
        HeaderCase{"EmptyDataChunkBeforeAList",
                   [] {
                       return Riff(Cat({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", {}),
                                        Chunk("LIST", Cat({Text("INFOISFT"), Le(6, 4), Text("tests"), Le(0, 1)}))}));
                   },
                   true, kCd, 44, 0},
        HeaderCase{"EmptyDataChunkBeforeAnOddChunkWithoutItsPad",
                   [] {
                       Bytes file = Riff(Cat({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", {}), Chunk("note", Text("abc"))}));
                       file.pop_back();
                       file[4] = static_cast<unsigned char>(file.size() - 8);
                       return file;
                   },
                   true, kCd, 44, 0},
        HeaderCase{"DataSizeZeroWhereTheRiffSizeEnds",
                   [] {
                       Bytes file = Riff(Cat({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", Samples(400), 0)}));
                       file[4] = 36;
                       return file;
                   },
                   true, kCd, 44, 400},
        HeaderCase{"DataSizeZeroRiffSizeUnknown",
                   [] {
                       Bytes file = Riff(Cat({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", {}),
                                              Chunk("LIST", Cat({Text("INFOISFT"), Le(6, 4), Text("tests"), Le(0, 1)}))}));
                       for (int i = 4; i < 8; ++i)
                           file[static_cast<std::size_t>(i)] = 0xFF;
                       return file;
                   },
                   true, kCd, 44, 24},
        // Silence after a data size of 0 is no chain of chunks: its identifiers are not printable.
        HeaderCase{"DataSizeZeroBeforeSilence",
                   [] { return Riff(Cat({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", Bytes(400), 0)})); }, true,
                   kCd, 44, 400},
        // Of two fmt chunks the first is the format, as every other reader takes it.
        HeaderCase{"TwoFmtChunks",
                   [] {
                       return Riff(Cat({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("fmt ", Fmt(1, 1, 8000, 16)),
                                        Chunk("data", Samples(400))}));
                   },
                   true, kCd, 68, 400},
        HeaderCase{"TwoWave64FmtChunks",
                   [] {
                       return W64(Cat({W64Chunk("fmt ", Fmt(1, 2, 44100, 16)), W64Chunk("fmt ", Fmt(3, 1, 8000, 32)),
                                       W64Chunk("data", Samples(400))}));
                   },
                   true, kCd, 40 + 40 + 40 + 24, 400},
        // A first fmt chunk the reader does not take is not replaced by a later one.
        HeaderCase{"AdpcmBeforeAPcmFmt",
                   [] {
                       return Riff(Cat({Chunk("fmt ", Fmt(2, 2, 44100, 4, 2048)), Chunk("fmt ", Fmt(1, 2, 44100, 16)),
                                        Chunk("data", Samples(4))}));
                   },
                   false, kNone, 0, 0},
        HeaderCase{"PartFrameDropped",
                   [] { return Riff(Cat({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", Samples(403))})); }, true, kCd,
                   44, 400},
        HeaderCase{"EightBitMono", [] { return Riff(Cat({Chunk("fmt ", Fmt(1, 1, 8000, 8)), Chunk("data", Samples(5))})); },
                   true, StreamFormat{1, 8, 8000, false}, 44, 5},
        HeaderCase{"TwentyFourBit", [] { return Riff(Cat({Chunk("fmt ", Fmt(1, 6, 96000, 24)), Chunk("data", Samples(36))})); },
                   true, StreamFormat{6, 24, 96000, false}, 44, 36},
        HeaderCase{"Float64", [] { return Riff(Cat({Chunk("fmt ", Fmt(3, 2, 44100, 64)), Chunk("data", Samples(32))})); },
                   true, StreamFormat{2, 64, 44100, true}, 44, 32},
        HeaderCase{"ExtensiblePcm",
                   [] { return Riff(Cat({Chunk("fmt ", FmtExtensible(1, 2, 48000, 24)), Chunk("data", Samples(60))})); },
                   true, StreamFormat{2, 24, 48000, false}, 68, 60},
        HeaderCase{"ExtensibleFloat",
                   [] { return Riff(Cat({Chunk("fmt ", FmtExtensible(3, 2, 48000, 32)), Chunk("data", Samples(64))})); },
                   true, StreamFormat{2, 32, 48000, true}, 68, 64},
        // RF64: the data chunk's size is in ds64, here beyond 4 GiB (the samples are not read).
        HeaderCase{"Rf64BeyondFourGiB",
                   [] {
                       return Riff(Cat({Ds64(kFiveGiB + 72, kFiveGiB), Chunk("fmt ", Fmt(1, 2, 44100, 16)),
                                        Chunk("data", {}, 0xFFFFFFFF)}),
                                   "RF64");
                   },
                   true, kCd, 80, static_cast<std::int64_t>(kFiveGiB), static_cast<std::int64_t>(80 + kFiveGiB)},
        HeaderCase{"Rf64SmallWithItsOwnSize",
                   [] { return Riff(Cat({Ds64(0, 0), Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", Samples(40))}), "RF64"); },
                   true, kCd, 80, 40},
        HeaderCase{"Wave64",
                   [] { return W64(Cat({W64Chunk("fmt ", Fmt(1, 2, 44100, 16)), W64Chunk("data", Samples(400))})); }, true,
                   kCd, 40 + 40 + 24, 400},
        // An odd fmt size pads to 8 bytes; a chunk of another GUID is skipped.
        HeaderCase{"Wave64WithPaddingAndAnotherChunk",
                   [] {
                       return W64(Cat({W64Chunk("fmt ", Cat({Fmt(1, 1, 22050, 16), Le(0, 2)})),
                                       W64Chunk("levl", Samples(3)), W64Chunk("data", Samples(10))}));
                   },
                   true, StreamFormat{1, 16, 22050, false}, 40 + 48 + 32 + 24, 10},

        // Left to libsndfile.
        HeaderCase{"BigEndianRifx",
                   [] { return Riff(Cat({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", Samples(4))}), "RIFX"); }, false,
                   kNone, 0, 0},
        HeaderCase{"Adpcm", [] { return Riff(Cat({Chunk("fmt ", Fmt(2, 2, 44100, 4, 2048)), Chunk("data", Samples(4))})); },
                   false, kNone, 0, 0},
        HeaderCase{"TwelveBit", [] { return Riff(Cat({Chunk("fmt ", Fmt(1, 1, 8000, 12, 2)), Chunk("data", Samples(4))})); },
                   false, kNone, 0, 0},
        HeaderCase{"BlockAlignDisagrees",
                   [] { return Riff(Cat({Chunk("fmt ", Fmt(1, 2, 44100, 16, 6)), Chunk("data", Samples(6))})); }, false, kNone,
                   0, 0},
        HeaderCase{"NoChannels", [] { return Riff(Cat({Chunk("fmt ", Fmt(1, 0, 44100, 16)), Chunk("data", Samples(4))})); },
                   false, kNone, 0, 0},
        HeaderCase{"NoRate", [] { return Riff(Cat({Chunk("fmt ", Fmt(1, 2, 0, 16)), Chunk("data", Samples(4))})); }, false,
                   kNone, 0, 0},
        HeaderCase{"ShortFmt",
                   [] {
                       Bytes fmt = Fmt(1, 2, 44100, 16);
                       fmt.resize(14);
                       return Riff(Cat({Chunk("fmt ", fmt), Chunk("data", Samples(4))}));
                   },
                   false, kNone, 0, 0},
        HeaderCase{"ExtensibleOfAnotherSubformat",
                   [] { return Riff(Cat({Chunk("fmt ", FmtExtensible(1, 2, 48000, 16, 0x01)), Chunk("data", Samples(4))})); },
                   false, kNone, 0, 0},
        HeaderCase{"DataBeforeFmt",
                   [] { return Riff(Cat({Chunk("data", Samples(4)), Chunk("fmt ", Fmt(1, 2, 44100, 16))})); }, false, kNone,
                   0, 0},
        HeaderCase{"NoData", [] { return Riff(Chunk("fmt ", Fmt(1, 2, 44100, 16))); }, false, kNone, 0, 0},
        HeaderCase{"ChunkRunsPastTheEnd",
                   [] { return Riff(Cat({Chunk("LIST", Samples(4), 1000), Chunk("fmt ", Fmt(1, 2, 44100, 16))})); }, false,
                   kNone, 0, 0},
        HeaderCase{"Rf64WithoutDs64",
                   [] { return Riff(Cat({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", Samples(4))}), "RF64"); }, false,
                   kNone, 0, 0},
        HeaderCase{"Wave64ChunkSmallerThanItsHeader",
                   [] { return W64(Cat({W64Guid("fmt "), Le(8, 8), Fmt(1, 2, 44100, 16)})); }, false, kNone, 0, 0},
        HeaderCase{"Flac", [] { return Cat({Text("fLaC"), Samples(60)}); }, false, kNone, 0, 0},
        HeaderCase{"TooShort", [] { return Text("RIFF\x04"); }, false, kNone, 0, 0}),
    [](const testing::TestParamInfo<HeaderCase> &info) { return std::string(info.param.name); });

// Every file of the table above is taken, or left to libsndfile: none is refused outright.
TEST_P(WaveHeaders, LeaveNoProblemForAFileTakenOrLeftToLibsndfile)
{
    const HeaderCase &row = GetParam();
    const Bytes file = row.file();
    const std::int64_t fileBytes = row.fileBytes >= 0 ? row.fileBytes : static_cast<std::int64_t>(file.size());
    const ReadAtFunction readAt = ReaderOf(file, fileBytes);
    WaveLayout layout;
    std::string problem = "left over";
    EXPECT_EQ(row.taken, ParseWaveHeader(fileBytes, readAt, &layout, &problem));
    EXPECT_EQ(problem, "");
}

// Files that no reader can read as they are: refused with what is wrong, not left to
// libsndfile (which reports only an internal error for them).
struct RefusedHeader {
    const char *name;
    std::function<Bytes()> file;
    const char *problem;
};

void PrintTo(const RefusedHeader &row, std::ostream *out) { *out << row.name; }

class RefusedHeaders : public testing::TestWithParam<RefusedHeader> {};

TEST_P(RefusedHeaders, SayWhatIsWrong)
{
    const Bytes file = GetParam().file();
    const ReadAtFunction readAt = ReaderOf(file);
    WaveLayout layout;
    std::string problem;
    EXPECT_FALSE(ParseWaveHeader(static_cast<std::int64_t>(file.size()), readAt, &layout, &problem));
    EXPECT_EQ(problem, GetParam().problem);
    // Without a place for the problem the file is refused all the same.
    EXPECT_FALSE(ParseWaveHeader(static_cast<std::int64_t>(file.size()), readAt, &layout));
}

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedHeaders,
    testing::Values(
        RefusedHeader{"Float16",
                      [] { return Riff(Cat({Chunk("fmt ", Fmt(3, 2, 44100, 16)), Chunk("data", Samples(400))})); },
                      "holds 16-bit float samples, which the tool does not read (it reads float samples of 32 and 64 bits)"},
        RefusedHeader{"Float24Extensible",
                      [] { return Riff(Cat({Chunk("fmt ", FmtExtensible(3, 2, 48000, 24)), Chunk("data", Samples(60))})); },
                      "holds 24-bit float samples, which the tool does not read (it reads float samples of 32 and 64 bits)"},
        RefusedHeader{"Wave64Float16",
                      [] { return W64(Cat({W64Chunk("fmt ", Fmt(3, 1, 8000, 16)), W64Chunk("data", Samples(10))})); },
                      "holds 16-bit float samples, which the tool does not read (it reads float samples of 32 and 64 bits)"},
        RefusedHeader{"Rf64WithJunkFirst",
                      [] {
                          return Riff(Cat({Chunk("JUNK", Bytes(28)), Chunk("fmt ", Fmt(1, 2, 44100, 16)),
                                           Chunk("data", Samples(400), 0xFFFFFFFF)}),
                                      "RF64");
                      },
                      "is an RF64 file whose first chunk is 'JUNK', not the ds64 chunk that holds its sizes, so the "
                      "length of its audio is not known"},
        RefusedHeader{"Rf64WithFmtFirst",
                      [] {
                          return Riff(Cat({Chunk("fmt ", Fmt(1, 2, 44100, 16)), Chunk("data", Samples(400), 0xFFFFFFFF)}),
                                      "RF64");
                      },
                      "is an RF64 file whose first chunk is 'fmt ', not the ds64 chunk that holds its sizes, so the "
                      "length of its audio is not known"},
        RefusedHeader{"Rf64WithAnUnprintableFirstChunk",
                      [] {
                          return Riff(Cat({Chunk("\x01\x02\x03\x04", Bytes(4)), Chunk("fmt ", Fmt(1, 2, 44100, 16)),
                                           Chunk("data", Samples(400), 0xFFFFFFFF)}),
                                      "RF64");
                      },
                      "is an RF64 file whose first chunk is not the ds64 chunk that holds its sizes, so the length of "
                      "its audio is not known"}),
    [](const testing::TestParamInfo<RefusedHeader> &info) { return std::string(info.param.name); });

// What an extensible fmt chunk says beyond the format: its speaker mask, and its valid bits
// when they lie below the container, which the writer's header of the stream's own format
// keeps; a plain fmt chunk says neither.
struct SpeakerCase {
    const char *name;
    Bytes fmt;
    bool extensible;
    std::uint32_t mask;
    int validBits;
};

void PrintTo(const SpeakerCase &row, std::ostream *out) { *out << row.name; }

// WAVE_FORMAT_EXTENSIBLE PCM with its valid bits and mask.
Bytes FmtPcmExtensible(int channels, int bits, int valid, std::uint32_t mask)
{
    const Bytes guidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    return Cat({Fmt(0xFFFE, channels, 48000, bits), Le(22, 2), Le(valid, 2), Le(mask, 4), Le(1, 2), guidTail});
}

class SpeakerLayouts : public testing::TestWithParam<SpeakerCase> {};

TEST_P(SpeakerLayouts, KeepTheMaskAndTheValidBits)
{
    const SpeakerCase &row = GetParam();
    const Bytes file = Riff(Cat({Chunk("fmt ", row.fmt), Chunk("data", Samples(96))}));
    const ReadAtFunction readAt = ReaderOf(file);
    WaveLayout layout;
    ASSERT_TRUE(ParseWaveHeader(static_cast<std::int64_t>(file.size()), readAt, &layout));
    EXPECT_EQ(layout.extensible, row.extensible);
    EXPECT_EQ(layout.format.channelMask, row.mask);
    EXPECT_EQ(layout.format.validBits, row.validBits);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpeakerLayouts,
    testing::Values(SpeakerCase{"PlainStereo", Fmt(1, 2, 48000, 16), false, 0, 0},
                    SpeakerCase{"FivePointOne", FmtPcmExtensible(6, 16, 16, 0x3F), true, 0x3F, 0},
                    SpeakerCase{"QuadSide", FmtPcmExtensible(4, 16, 16, 0x603), true, 0x603, 0},
                    SpeakerCase{"TwentyInTwentyFour", FmtPcmExtensible(2, 24, 20, 0x3), true, 0x3, 20},
                    SpeakerCase{"NoSpeakerAssignment", FmtPcmExtensible(2, 24, 24, 0), true, 0, 0},
                    SpeakerCase{"ValidBitsUnset", FmtPcmExtensible(2, 24, 0, 0x3), true, 0x3, 0},
                    SpeakerCase{"ValidBitsPastTheContainer", FmtPcmExtensible(2, 16, 20, 0x3), true, 0x3, 0}),
    [](const testing::TestParamInfo<SpeakerCase> &info) { return std::string(info.param.name); });

} // namespace
