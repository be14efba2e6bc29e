// A native host written in C++11, against the stand-in: it loads the module, creates the
// writer through the class factory and sets and reads its range and position through the
// public header's C++ declarations and its DEFINE_GUID identifiers (defined here, INITGUID).
// Usage: cxx11_host MODULE   (exit status 0 when every step gave what it should)
#define INITGUID
#include <windows.h>
#include <dshow.h>

#include <cstdio>

#include "WavWriterInterfaces.h"

namespace {

int Fail(const char *step, HRESULT hr)
{
    std::fprintf(stderr, "cxx11_host: %s failed: 0x%08X\n", step, static_cast<unsigned>(hr));
    return 1;
}

// One reference, released by the owner.
template <class Interface>
struct Ref {
    Interface *pointer = nullptr;
    Ref() = default;
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    ~Ref()
    {
        if (pointer)
            pointer->Release();
    }
    void **Out() { return reinterpret_cast<void **>(&pointer); }
    Interface *operator->() const { return pointer; }
};

int Run(HMODULE module)
{
    using GetClassObject = HRESULT(STDAPICALLTYPE *)(REFCLSID, REFIID, void **);
    const auto getClassObject = reinterpret_cast<GetClassObject>(reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetClassObject")));
    if (!getClassObject)
        return Fail("finding DllGetClassObject", E_FAIL);
    Ref<IClassFactory> factory;
    Ref<IWavWriterConfig> config;
    Ref<IWavWriterControl> control;
    HRESULT hr;
    if (FAILED(hr = getClassObject(CLSID_ZelvoWavWriter, IID_IClassFactory, factory.Out())))
        return Fail("getting the class factory", hr);
    if (FAILED(hr = factory->CreateInstance(nullptr, IID_IWavWriterConfig, config.Out())))
        return Fail("creating the writer", hr);
    if (FAILED(hr = config->QueryInterface(IID_IWavWriterControl, control.Out())))
        return Fail("asking for IWavWriterControl", hr);

    const REFERENCE_TIME start = 12345678, stop = 87654321;
    REFERENCE_TIME startBack = 0, stopBack = 0;
    LONGLONG position = -1;
    if (FAILED(hr = config->SetStartTime(start)) || FAILED(hr = config->SetStopTime(stop)) ||
        FAILED(hr = config->GetStartTime(&startBack)) || FAILED(hr = config->GetStopTime(&stopBack)))
        return Fail("setting the range", hr);
    if (startBack != start || stopBack != stop)
        return Fail("reading the range back", E_UNEXPECTED);
    if (FAILED(hr = control->GetPosition(&position)) || position != 0)
        return Fail("reading the position of a writer that received nothing", FAILED(hr) ? hr : E_UNEXPECTED);
    if (config->GetStartTime(nullptr) != E_INVALIDARG)
        return Fail("refusing a null pointer", E_UNEXPECTED);
    std::printf("cxx11_host: the writer took its range through the C++11 declarations\n");
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: cxx11_host MODULE\n");
        return 2;
    }
    const HMODULE module = LoadLibraryA(argv[1]);
    if (!module)
        return Fail("loading the module", E_FAIL);
    const int status = Run(module);
    FreeLibrary(module);
    return status;
}
