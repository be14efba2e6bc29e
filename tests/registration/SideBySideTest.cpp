// A host of either architecture in a 64-bit prefix where both modules, x86 and x64, may be
// registered at once. The environment says what the registry should hold at this step:
// ZELVO_SERVER_X86 and ZELVO_SERVER_X64 name the module each architecture's view should
// register, or "none". The host reads both views (a 32-bit process and a 64-bit one see the
// same two) and creates the writer through CoCreateInstance for its own architecture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <windows.h>
#include <dshow.h>

#include "ModuleTestSupport.h"
#include "WavWriterInterfaces.h"

namespace {

// The writer's entry in the mapper's category of DirectShow filters.
const char filterInstanceKey[] =
    "CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\{6DE22A90-FCE0-4666-8AF6-F836622FF7CD}";

constexpr bool kX86Process = sizeof(void *) == 4;

struct View {
    const char *name;
    REGSAM flag;
    const char *expectedVariable;
};
const View kViews[] = {
    {"32-bit view", KEY_WOW64_32KEY, "ZELVO_SERVER_X86"},
    {"64-bit view", KEY_WOW64_64KEY, "ZELVO_SERVER_X64"},
};

// The module the step expects the variable's view to register; empty for "none".
std::string ExpectedServer(const char *variable)
{
    const char *value = std::getenv(variable);
    if (!value) {
        ADD_FAILURE() << variable << " is not set: run this host through the side-by-side steps of ctest";
        return "(unset)";
    }
    return std::string(value) == "none" ? std::string() : std::string(value);
}

TEST(SideBySide, EachRegistryViewRegistersItsOwnModuleOrNothing)
{
    for (const View &view : kViews) {
        SCOPED_TRACE(view.name);
        const std::string expected = ExpectedServer(view.expectedVariable);
        const std::optional<std::string> server = ReadRegistryString(writerServerKey, nullptr, view.flag);
        if (expected.empty()) {
            EXPECT_FALSE(RegistryKeyExists(writerClassKey, view.flag)) << "server " << server.value_or("(none)");
            EXPECT_FALSE(RegistryKeyExists(filterInstanceKey, view.flag));
            continue;
        }
        EXPECT_EQ(ComparablePath(expected), ComparablePath(server.value_or("(missing)")));
        EXPECT_EQ("Both", ReadRegistryString(writerServerKey, "ThreadingModel", view.flag).value_or("(missing)"));
        EXPECT_EQ("Zelvo Sa WAV Writer", ReadRegistryString(filterInstanceKey, "FriendlyName", view.flag).value_or("(missing)"));
    }
}

// The module whose image holds the object's table of methods.
std::string ModuleOfObject(IUnknown *object)
{
    const auto methods = *reinterpret_cast<const char *const *>(object);
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            methods, &module))
        return "(no module)";
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : "(no path)";
}

TEST(SideBySide, CoCreateInstanceLoadsThisArchitecturesModule)
{
    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    ASSERT_EQ(kX86Process, wow64 != FALSE) << "an x86 host runs in WoW64 in a 64-bit prefix, an x64 host natively";

    const std::string expected = ExpectedServer(kX86Process ? "ZELVO_SERVER_X86" : "ZELVO_SERVER_X64");
    const CComApartment com;
    EXPECT_EQ(S_OK, com.Result());
    ComPtr<IBaseFilter> filter;
    const HRESULT hr =
        CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.PutVoid());
    if (expected.empty()) {
        EXPECT_EQ(REGDB_E_CLASSNOTREG, hr);
        EXPECT_EQ(nullptr, filter.Get());
        return;
    }
    ASSERT_EQ(S_OK, hr);
    EXPECT_EQ(ComparablePath(expected), ComparablePath(ModuleOfObject(filter.Get())));
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(S_OK, filter->GetClassID(&clsid));
    EXPECT_EQ(CLSID_ZelvoWavWriter, clsid);
    ComPtr<IWavWriterConfig> config;
    ASSERT_EQ(S_OK, filter->QueryInterface(IID_IWavWriterConfig, config.PutVoid()));
    REFERENCE_TIME stop = 0;
    EXPECT_EQ(S_OK, config->SetStopTime(20'000'000));
    EXPECT_EQ(S_OK, config->GetStopTime(&stop));
    EXPECT_EQ(20'000'000, stop);
}

}  // namespace
