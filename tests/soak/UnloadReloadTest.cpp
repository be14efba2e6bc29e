// Unload and reload: the module registered, a host creates a writer with CoCreateInstance
// (which loads the module), records a take with it, lets it go, and CoFreeUnusedLibrariesEx
// unloads the idle module; over and over. The module must really be gone after each unload
// (but for the x86 module, which stays loaded) and come back with the next CoCreateInstance,
// its registration as it was, the process's handles, threads and memory flat.
#include <gtest/gtest.h>

#include <windows.h>
#include <dshow.h>

#include <iostream>
#include <vector>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include "tests/support/AtExit.h"
#include "owners/ComApartment.h"
#include "tests/module/ModuleTestSupport.h"
#include "tests/soak/ProcessGauges.h"
#include "tests/soak/SoakScale.h"
#include "tests/soak/SoakTake.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWav.h"
#include "WavWriterInterfaces.h"

namespace {

// Whether the module is loaded in the process, asked without loading it.
bool ModuleLoaded()
{
#ifdef _WIN32
    return GetModuleHandleA("ZelvoWavWriter.ax") != nullptr;
#else
    void *handle = dlopen(ModuleFile(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
#endif
}

#if defined(_WIN32) && !defined(_WIN64)
// The x86 module pins itself at its first load (module/DllMain.cpp): its static thread library
// gives back neither the TLS slot nor the two handles it takes at each load, and the process's
// slots would run out after about a thousand reloads. It stays loaded, and each
// CoCreateInstance finds it there.
constexpr bool kModuleUnloads = false;
#else
constexpr bool kModuleUnloads = true;
#endif

// The registration a host finds: the server's path and threading model.
std::vector<std::optional<std::string>> Registration()
{
    return {ReadRegistryString(writerClassKey, nullptr), ReadRegistryString(writerServerKey, nullptr),
            ReadRegistryString(writerServerKey, "ThreadingModel")};
}

TEST(UnloadAndReload, TheIdleModuleGoesAndComesBack)
{
    {
        LoadedModule module;
        ASSERT_TRUE(module.Load());
        ASSERT_EQ(module.RegisterServer(), S_OK);
    }
    const AtExit unregister{[] {
        LoadedModule module;
        if (module.Load()) {
            EXPECT_EQ(module.UnregisterServer(), S_OK);
        }
    }};
    ASSERT_EQ(ModuleLoaded(), !kModuleUnloads) << "the module is unloaded once registered";
    const std::vector<std::optional<std::string>> registered = Registration();
    ASSERT_TRUE(registered[1].has_value());

    // The multithreaded apartment: the take's sink, the test's own object, is called directly on
    // the streaming thread (a single-threaded apartment's sink would be called on this thread,
    // which does not dispatch messages while it waits for the take). CoFreeUnusedLibrariesEx
    // with no delay unloads the idle module at once in either apartment.
    const CComApartment com(COINIT_MULTITHREADED);
    ASSERT_EQ(com.Result(), S_OK);
    const WriterCreation create = [](ComPtr<IBaseFilter> *writer) {
        return CoCreateInstance(CLSID_ZelvoWavWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                writer->PutVoid());
    };
    TempDir dir;
    const std::uint64_t rounds = Scale().Count(1000, 20000);
    const std::uint64_t warmUp = rounds / 10;
    DriftWatch gauges(warmUp);
    std::uint64_t round = 0;
    for (; round < rounds; ++round) {
        TakePlan plan;
        plan.number = round;
        plan.toSink = round % 2 == 1;
        plan.file = dir.File("take.wav");
        plan.start = kUnitsPerSecond / 100;
        plan.stop = kUnitsPerSecond / 20;
        RunTake(create, plan);
        EXPECT_TRUE(ModuleLoaded()) << "round " << round << ": CoCreateInstance loaded the module";
        // At once: with the plain CoFreeUnusedLibraries the platform may keep a module of
        // threading model Both for ten minutes (Wine does).
        CoFreeUnusedLibrariesEx(0, 0);
        EXPECT_EQ(ModuleLoaded(), !kModuleUnloads) << "round " << round << ": the idle module was unloaded";
        if (testing::Test::HasFailure())
            break;
        if (round % 10 == 9)
            gauges.Add(SampleProcess(round + 1));
    }
    EXPECT_EQ(Registration(), registered) << "the registration stays as it was";
    EXPECT_EQ(dir.Names(), std::vector<std::string>{});

    const DriftReport &drift = gauges.Report();
    std::cout << round << " unloads and reloads; " << Describe(drift) << std::endl;
    ASSERT_GT(drift.samples, 10u);
    ExpectFlat(drift);
}

}  // namespace
