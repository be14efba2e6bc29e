/* A native host written in C99, against the stand-in: it loads the module, creates the writer
 * through the class factory, sets and reads its range and position through the public
 * header's C declarations (COBJMACROS) and the identifiers that DEFINE_GUID defines here
 * (INITGUID), and names the output through IFileSinkFilter, which creates the file at once,
 * empty, and gives the name back.
 * Usage: c_host MODULE OUTPUT   (exit status 0 when every step gave what it should; a failing
 * step is named on standard error) */
#define COBJMACROS
#define INITGUID
#include <windows.h>
#include <dshow.h>
#include <stdio.h>
#include <stdlib.h>

#include "WavWriterInterfaces.h"

static int Fail(const char *step, HRESULT hr)
{
    fprintf(stderr, "c_host: %s failed: 0x%08lX\n", step, (unsigned long)(DWORD)hr);
    return 1;
}

static int Run(HMODULE module, const char *output)
{
    LPFNGETCLASSOBJECT getClassObject =
        (LPFNGETCLASSOBJECT)(void (*)(void))GetProcAddress(module, "DllGetClassObject");
    IClassFactory *factory = NULL;
    IWavWriterConfig *config = NULL;
    IWavWriterControl *control = NULL;
    IFileSinkFilter *sink = NULL;
    const REFERENCE_TIME start = 12345678, stop = 87654321;
    REFERENCE_TIME startBack = 0, stopBack = 0;
    LONGLONG position = -1;
    WCHAR name[MAX_PATH];
    LPOLESTR current = NULL;
    FILE *made = NULL;
    HRESULT hr;
    int status = 1;

    if (!getClassObject)
        return Fail("finding DllGetClassObject", E_FAIL);
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, output, -1, name, MAX_PATH) == 0)
        return Fail("widening the output's name", HRESULT_FROM_WIN32(GetLastError()));
    if (FAILED(hr = getClassObject(&CLSID_ZelvoWavWriter, &IID_IClassFactory, (void **)&factory)))
        return Fail("getting the class factory", hr);
    hr = IClassFactory_CreateInstance(factory, NULL, &IID_IWavWriterConfig, (void **)&config);
    IClassFactory_Release(factory);
    if (FAILED(hr))
        return Fail("creating the writer", hr);

    if (FAILED(hr = IWavWriterConfig_QueryInterface(config, &IID_IWavWriterControl, (void **)&control)))
        Fail("asking for IWavWriterControl", hr);
    else if (FAILED(hr = IWavWriterConfig_QueryInterface(config, &IID_IFileSinkFilter, (void **)&sink)))
        Fail("asking for IFileSinkFilter", hr);
    else if (FAILED(hr = IWavWriterConfig_SetStartTime(config, start)) ||
             FAILED(hr = IWavWriterConfig_SetStopTime(config, stop)) ||
             FAILED(hr = IWavWriterConfig_GetStartTime(config, &startBack)) ||
             FAILED(hr = IWavWriterConfig_GetStopTime(config, &stopBack)))
        Fail("setting the range", hr);
    else if (startBack != start || stopBack != stop)
        Fail("reading the range back", E_UNEXPECTED);
    else if (FAILED(hr = IWavWriterControl_GetPosition(control, &position)) || position != 0)
        Fail("reading the position of a writer that received nothing", FAILED(hr) ? hr : E_UNEXPECTED);
    else if (IWavWriterConfig_GetStartTime(config, NULL) != E_INVALIDARG)
        Fail("refusing a null pointer", E_UNEXPECTED);
    else if (FAILED(hr = IFileSinkFilter_SetFileName(sink, name, NULL)))
        Fail("naming the output", hr);
    else if (!(made = fopen(output, "rb")) || fseek(made, 0, SEEK_END) != 0 || ftell(made) != 0)
        Fail("creating the output at once, empty", E_UNEXPECTED);
    else if (FAILED(hr = IFileSinkFilter_GetCurFile(sink, &current, NULL)) || !current ||
             lstrcmpW(current, name) != 0)
        Fail("giving the output's name back", FAILED(hr) ? hr : E_UNEXPECTED);
    else {
        printf("c_host: the writer took its range and its output through the C declarations\n");
        status = 0;
    }
    if (made)
        fclose(made);
    CoTaskMemFree(current);
    if (sink)
        IFileSinkFilter_Release(sink);
    if (control)
        IWavWriterControl_Release(control);
    IWavWriterConfig_Release(config);
    return status;
}

int main(int argc, char **argv)
{
    HMODULE module;
    int status;
    if (argc != 3) {
        fprintf(stderr, "usage: c_host MODULE OUTPUT\n");
        return 2;
    }
    module = LoadLibraryA(argv[1]);
    if (!module)
        return Fail("loading the module", HRESULT_FROM_WIN32(GetLastError()));
    status = Run(module, argv[2]);
    FreeLibrary(module);
    return status;
}
