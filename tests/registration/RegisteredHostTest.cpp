// A host in a process of its own, built from the platform's headers and the writer's public
// header, checks what regsvr32 left behind in the registry and in Wine's filter mapper. Run
// with --gtest_filter=Registered.* after "regsvr32 ZelvoWavWriter.ax" and with
// --gtest_filter=Unregistered.* after "regsvr32 /u ZelvoWavWriter.ax".
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include "ModuleTestSupport.h"
#include "WavWriterInterfaces.h"

namespace {

TEST(Registered, ServerKeysNameTheModule) { ExpectServerKeys(); }

TEST(Registered, WineMapperListsTheWriter) { ExpectWriterListedByWineMapper(); }

TEST(Registered, CoCreateInstanceGivesTheWritersFilter)
{
    ComApartment com;
    Ref<IBaseFilter> filter;
    ASSERT_EQ(S_OK,
              CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.PutVoid()));
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(S_OK, filter->GetClassID(&clsid));
    EXPECT_EQ(CLSID_ZelvoWavWriter, clsid);
}

TEST(Unregistered, ClassKeyIsGone) { EXPECT_FALSE(RegistryKeyExists(writerClassKey)); }

TEST(Unregistered, WineMapperNoLongerListsTheWriter) { ExpectWriterNotListedByWineMapper(); }

TEST(Unregistered, CoCreateInstanceFindsNoClass)
{
    ComApartment com;
    void *object = &object;
    EXPECT_EQ(REGDB_E_CLASSNOTREG,
              CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, &object));
    EXPECT_EQ(nullptr, object);
}

}  // namespace
