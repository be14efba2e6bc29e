// CMediaType and the media type functions: copies own their format blocks and hold their
// pUnk, frees release both, and the partial matching that Connect's negotiation uses.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "tests/baseclasses/TestFilter.h"

using namespace testkit;

namespace {

// Lives on the test's stack: Release only lowers the count and deletes nothing, so refs can be
// read at any time and shows how many references are held.
struct CountingUnknown : IUnknown {
    LONG refs = 0;
    STDMETHODIMP QueryInterface(REFIID, void **ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

TEST(MediaTypeTest, ADefaultTypeIsNoType)
{
    CMediaType type;
    EXPECT_FALSE(type.IsValid());
    // Partial and invalid together: the major type and the format type are both still GUID_NULL.
    EXPECT_TRUE(type.IsPartiallySpecified());
    EXPECT_EQ(GUID_NULL, *type.Subtype());
    EXPECT_EQ(nullptr, type.Format());
    EXPECT_EQ(0u, type.FormatLength());
    EXPECT_EQ(1u, type.lSampleSize);
    EXPECT_TRUE(type.bFixedSizeSamples);
    // The major type alone makes a type valid; subtype and format may stay unset.
    EXPECT_TRUE(CMediaType(&MEDIATYPE_Audio).IsValid());
}

TEST(MediaTypeTest, ACopyOwnsItsFormatBlockAndHoldsPUnk)
{
    CountingUnknown unknown;
    CMediaType original = AudioType();
    // Writing the raw member takes no reference, so the AddRef below accounts for it. The
    // destructor of original gives it back, which is why unknown is declared first and outlives
    // it.
    original.pUnk = &unknown;
    unknown.AddRef();
    {
        CMediaType copy(original);
        EXPECT_TRUE(copy == original);
        EXPECT_NE(original.Format(), copy.Format());
        EXPECT_EQ(2, unknown.refs);

        // Flipping the bits of one byte is sure to change it. The types then differ, so the
        // comparison reads the block's contents and the write did not reach the original's block.
        copy.Format()[0] ^= 0xFF;
        EXPECT_TRUE(copy != original);
    }
    EXPECT_EQ(1, unknown.refs);

    CMediaType assigned = VideoType();
    assigned = original;
    EXPECT_TRUE(assigned == original);
    EXPECT_EQ(2, unknown.refs);
    // Self-assignment must not free the block it is about to copy from. A reference leaked here
    // would show as 2 instead of 1 in the last check.
    assigned = assigned;
    EXPECT_TRUE(assigned == original);
    // Set replaces the whole type, so the reference held through the old pUnk goes too: 2 becomes
    // 1.
    EXPECT_EQ(S_OK, assigned.Set(VideoType()));
    EXPECT_TRUE(assigned == VideoType());
    EXPECT_EQ(1, unknown.refs);
}

TEST(MediaTypeTest, FunctionsCopyAndFreeHandedOutTypes)
{
    CountingUnknown unknown;
    CMediaType source = AudioType();
    source.pUnk = &unknown;
    unknown.AddRef();

    AM_MEDIA_TYPE copy;
    ASSERT_EQ(S_OK, CopyMediaType(&copy, &source));
    EXPECT_NE(source.pbFormat, copy.pbFormat);
    // The temporary CMediaType takes a reference of its own and drops it within this statement, so
    // the count below is 2, not 3.
    EXPECT_TRUE(CMediaType(copy) == source);
    EXPECT_EQ(2, unknown.refs);
    // Frees what the structure points to, not the structure, which is on the stack here. The
    // cleared members keep a later free from releasing the same things twice.
    FreeMediaType(copy);
    EXPECT_EQ(nullptr, copy.pbFormat);
    EXPECT_EQ(0u, copy.cbFormat);
    EXPECT_EQ(nullptr, copy.pUnk);
    EXPECT_EQ(1, unknown.refs);

    AM_MEDIA_TYPE *created = CreateMediaType(&source);
    ASSERT_NE(nullptr, created);
    EXPECT_TRUE(CMediaType(*created) == source);
    EXPECT_EQ(2, unknown.refs);
    // Unlike FreeMediaType, this also frees the structure itself, so created must not be read
    // afterwards.
    DeleteMediaType(created);
    EXPECT_EQ(1, unknown.refs);
    DeleteMediaType(nullptr);
}

TEST(MediaTypeTest, FormatBuffersAreReplacedOnlyWhenTheSizeChanges)
{
    CMediaType type = AudioType();
    BYTE *block = type.Format();
    // Asking for the current length hands back the same block, so pointers to it stay good.
    EXPECT_EQ(block, type.AllocFormatBuffer(type.FormatLength()));
    // A new length replaces the block, so the pointer in block must not be used from here on.
    BYTE *larger = type.AllocFormatBuffer(40);
    ASSERT_NE(nullptr, larger);
    EXPECT_EQ(40u, type.FormatLength());

    const BYTE bytes[] = {9, 8, 7};
    ASSERT_TRUE(type.SetFormat(bytes, sizeof(bytes)));
    EXPECT_EQ(3u, type.FormatLength());
    EXPECT_EQ(0, std::memcmp(bytes, type.Format(), sizeof(bytes)));

    type.ResetFormatBuffer();
    EXPECT_EQ(nullptr, type.Format());
    EXPECT_EQ(0u, type.FormatLength());
}

// Connect's patterns against the audio type (audio, PCM, WAVEFORMATEX with its block).
struct PartialCase {
    const char *name;
    const GUID *major;
    const GUID *sub;
    const GUID *format;
    // Matters only with a format type in the pattern, as the block is compared along with it.
    bool sameBlock; // the pattern carries the audio type's block (else none)
    bool matches;
    bool partial;
};

class MatchesPartialTest : public ::testing::TestWithParam<PartialCase> {};

TEST_P(MatchesPartialTest, ComparesWhatThePatternSpecifies)
{
    const PartialCase &c = GetParam();
    CMediaType audio = AudioType();
    CMediaType pattern;
    pattern.SetType(c.major);
    pattern.SetSubtype(c.sub);
    pattern.SetFormatType(c.format);
    // The pattern starts with no block, so without this step a row that names the format type
    // still has nothing to compare.
    if (c.sameBlock)
        pattern.SetFormat(audio.Format(), audio.FormatLength());
    EXPECT_EQ(c.matches, static_cast<bool>(audio.MatchesPartial(&pattern)));
    EXPECT_EQ(c.partial, static_cast<bool>(pattern.IsPartiallySpecified()));
}

// GUID_NULL in a pattern means "anything". FormatWithoutBlock fails although its format type is
// the right one, because an empty block differs from the audio type's. It is also not partial
// despite its null subtype: only a null major type or format type counts as partial.
INSTANTIATE_TEST_SUITE_P(
    Patterns, MatchesPartialTest,
    ::testing::Values(
        PartialCase{"Nothing", &GUID_NULL, &GUID_NULL, &GUID_NULL, false, true, true},
        PartialCase{"MajorOnly", &MEDIATYPE_Audio, &GUID_NULL, &GUID_NULL, false, true, true},
        PartialCase{"OtherMajor", &MEDIATYPE_Video, &GUID_NULL, &GUID_NULL, false, false, true},
        PartialCase{"MajorAndSub", &MEDIATYPE_Audio, &MEDIASUBTYPE_PCM, &GUID_NULL, false, true, true},
        PartialCase{"OtherSub", &MEDIATYPE_Audio, &MEDIASUBTYPE_IEEE_FLOAT, &GUID_NULL, false, false, true},
        PartialCase{"Complete", &MEDIATYPE_Audio, &MEDIASUBTYPE_PCM, &FORMAT_WaveFormatEx, true, true, false},
        PartialCase{"FormatWithoutBlock", &MEDIATYPE_Audio, &GUID_NULL, &FORMAT_WaveFormatEx, false, false, false},
        PartialCase{"OtherFormat", &MEDIATYPE_Audio, &GUID_NULL, &FORMAT_None, false, false, false}),
    [](const ::testing::TestParamInfo<PartialCase> &info) { return std::string(info.param.name); });

} // namespace
