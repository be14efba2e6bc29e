// The enumerators of pins and of media types: a Skip that goes past the end answers S_FALSE and
// leaves the position where it was, as the platform's enumerators do, so the next Skip or Next
// still finds what lies behind it. One table, run against both enumerators over two items.
#include <string>

#include <gtest/gtest.h>

#include "tests/baseclasses/TestFilter.h"

using namespace testkit;

namespace {

struct SkipCase {
    const char *name;
    ULONG before;     // skipped first, within the items
    ULONG past;       // then a Skip of this many, which goes past the end
    int nextItem;     // what Next gives after both; -1: nothing is left
    ULONG thenSkip;   // a last Skip from there
    HRESULT thenSkipResult;
};

std::ostream &operator<<(std::ostream &out, const SkipCase &row) { return out << row.name; }

const SkipCase kSkips[] = {
    // name                  before past         next then  result
    {"FromTheStart",         0,     3,           0,   1,    S_OK},
    {"FromTheMiddle",        1,     2,           1,   0,    S_OK},
    {"AsFarAsItGoes",        0,     0xFFFFFFFF,  0,   2,    S_FALSE},
    {"AtTheEnd",             2,     1,           -1,  0,    S_OK},
    {"LargestCountInMiddle", 1,     0xFFFFFFFF,  1,   1,    S_FALSE},
};

class EnumeratorSkipTest : public ::testing::TestWithParam<SkipCase>, public FilterFixture {};

TEST_P(EnumeratorSkipTest, PinsKeepTheirPosition)
{
    const SkipCase &row = GetParam();
    IEnumPins *pins = nullptr;
    ASSERT_EQ(S_OK, filter.EnumPins(&pins));
    ASSERT_EQ(S_OK, pins->Skip(row.before));
    EXPECT_EQ(S_FALSE, pins->Skip(row.past));
    IPin *next = nullptr;
    ULONG fetched = 9;
    if (row.nextItem < 0) {
        EXPECT_EQ(S_FALSE, pins->Next(1, &next, &fetched));
        EXPECT_EQ(0u, fetched);
    } else {
        ASSERT_EQ(S_OK, pins->Next(1, &next, &fetched));
        EXPECT_EQ(static_cast<IPin *>(filter.GetPin(row.nextItem)), next);
        next->Release();
        EXPECT_EQ(row.thenSkipResult, pins->Skip(row.thenSkip));
    }
    pins->Release();
    EXPECT_EQ(0, owner.refs);
}

TEST_P(EnumeratorSkipTest, MediaTypesKeepTheirPosition)
{
    const SkipCase &row = GetParam();
    const CMediaType kinds[] = {AudioType(), VideoType()};
    filter.input.preferred = {kinds[0], kinds[1]};
    IEnumMediaTypes *types = nullptr;
    ASSERT_EQ(S_OK, filter.input.EnumMediaTypes(&types));
    ASSERT_EQ(S_OK, types->Skip(row.before));
    EXPECT_EQ(S_FALSE, types->Skip(row.past));
    AM_MEDIA_TYPE *next = nullptr;
    ULONG fetched = 9;
    if (row.nextItem < 0) {
        EXPECT_EQ(S_FALSE, types->Next(1, &next, &fetched));
        EXPECT_EQ(0u, fetched);
    } else {
        ASSERT_EQ(S_OK, types->Next(1, &next, &fetched));
        EXPECT_TRUE(CMediaType(*next) == kinds[row.nextItem]);
        DeleteMediaType(next);
        EXPECT_EQ(row.thenSkipResult, types->Skip(row.thenSkip));
    }
    types->Release();
    EXPECT_EQ(0, owner.refs);
}

INSTANTIATE_TEST_SUITE_P(Skips, EnumeratorSkipTest, ::testing::ValuesIn(kSkips), ::testing::PrintToStringParamName());

} // namespace
