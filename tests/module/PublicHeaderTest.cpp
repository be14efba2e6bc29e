// The public header on its own, as a host includes it: it must compile first in a translation
// unit, and its identifiers are the fixed values hosts rely on.
#include "WavWriterInterfaces.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::wstring Text(REFGUID guid)
{
    OLECHAR text[39] = {};
    EXPECT_EQ(39, StringFromGUID2(guid, text, 39));
    return text;
}

TEST(PublicHeader, IdentifiersAreTheFixedOnes)
{
    EXPECT_EQ(L"{6DE22A90-FCE0-4666-8AF6-F836622FF7CD}", Text(CLSID_ZelvoWavWriter));
    EXPECT_EQ(L"{E0154938-E77C-48BB-8190-3BE4F7C2C8B0}", Text(IID_IWavWriterControl));
    EXPECT_EQ(L"{D92E6C95-482E-4327-9232-33A2A839177F}", Text(IID_IWavWriterConfig));
    EXPECT_EQ(L"{7C5ECE6E-EA34-4D9B-8510-8D4FA1E8968E}", Text(IID_IWavWriterSink));
    EXPECT_EQ(L"{C72A9C37-CDC0-40D7-B6B7-1E967714430F}", Text(IID_IWavWriterInfo));
    EXPECT_EQ(L"{FDA69AFF-D511-4F1C-AC7F-CCE26B120B4F}", Text(IID_IWavWriterStatus));
}

}  // namespace
