// The speaker mask of a FLAC file's Vorbis comment, which the tool reads beside libsndfile:
// a table of metadata blocks, each row checkable by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tool/inputs/FlacChannelMask.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Le32(std::uint32_t value)
{
    return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

void Append(Bytes &to, const Bytes &bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// A metadata block: the last-block flag with the type, a 24-bit big-endian length, the body.
Bytes Block(unsigned type, const Bytes &body, bool last)
{
    Bytes out = {static_cast<unsigned char>((last ? 0x80 : 0) | type), static_cast<unsigned char>(body.size() >> 16),
                 static_cast<unsigned char>(body.size() >> 8), static_cast<unsigned char>(body.size())};
    Append(out, body);
    return out;
}

// A Vorbis comment's body: the vendor string, then each entry with its 32-bit length.
Bytes Comment(const std::vector<std::string> &entries)
{
    Bytes out = Le32(6);
    Append(out, Bytes{'v', 'e', 'n', 'd', 'o', 'r'});
    Append(out, Le32(static_cast<std::uint32_t>(entries.size())));
    for (const std::string &entry : entries) {
        Append(out, Le32(static_cast<std::uint32_t>(entry.size())));
        Append(out, Bytes(entry.begin(), entry.end()));
    }
    return out;
}

// "fLaC", a 34-byte stream info block, then the blocks given.
Bytes Flac(const std::vector<Bytes> &blocks)
{
    Bytes out = {'f', 'L', 'a', 'C'};
    Append(out, Block(0, Bytes(34), blocks.empty()));
    for (const Bytes &block : blocks)
        Append(out, block);
    return out;
}

struct MaskCase {
    const char *name;
    Bytes file;
    std::uint32_t mask;
};

void PrintTo(const MaskCase &row, std::ostream *out) { *out << row.name; }

class FlacMasks : public testing::TestWithParam<MaskCase> {};

TEST_P(FlacMasks, AreReadFromTheVorbisComment)
{
    const Bytes &file = GetParam().file;
    const auto readAt = [&file](std::int64_t offset, void *buffer, std::size_t bytes) {
        if (offset < 0 || offset + bytes > file.size())
            return false;
        std::memcpy(buffer, file.data() + offset, bytes);
        return true;
    };
    EXPECT_EQ(FlacChannelMask(static_cast<std::int64_t>(file.size()), readAt), GetParam().mask);
}

const Bytes kPadding = Block(1, Bytes(16), false);

INSTANTIATE_TEST_SUITE_P(
    Files, FlacMasks,
    testing::Values(
        MaskCase{"FivePointOne", Flac({Block(4, Comment({"WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x3F"}), true)}), 0x3F},
        MaskCase{"AfterOtherBlocksAndEntries",
                 Flac({kPadding, Block(4, Comment({"ENCODER=x", "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x603"}), true)}),
                 0x603},
        MaskCase{"KeyInAnyCase", Flac({Block(4, Comment({"waveformatextensible_channel_mask=0x60F"}), true)}), 0x60F},
        MaskCase{"Decimal", Flac({Block(4, Comment({"WAVEFORMATEXTENSIBLE_CHANNEL_MASK=63"}), true)}), 63},
        MaskCase{"NoEntry", Flac({Block(4, Comment({"TITLE=tone"}), true)}), 0},
        MaskCase{"NoComment", Flac({}), 0},
        MaskCase{"NotANumber", Flac({Block(4, Comment({"WAVEFORMATEXTENSIBLE_CHANNEL_MASK=5.1"}), true)}), 0},
        MaskCase{"EntryPastTheBlock",
                 [] {
                     Bytes body = Comment({"WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x3F"});
                     body[15] = 0xFF; // the entry's length (at 14, behind vendor and count) runs past the block
                     return Flac({Block(4, body, true)});
                 }(),
                 0},
        MaskCase{"NoFlac", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, 0}),
    [](const testing::TestParamInfo<MaskCase> &info) { return std::string(info.param.name); });

} // namespace
