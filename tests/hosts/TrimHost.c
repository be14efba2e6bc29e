/* A host written in C: the registered writer trims a PCM WAV file behind Wine's (the
 * platform's) "File Source (Async.)" and WAVE parser in the platform's filter graph manager.
 * Usage: trim_host_c INPUT OUTPUT START STOP   (START and STOP in 100 ns units)
 * It calls the writer only through the public header's C declarations (COBJMACROS) and the
 * identifiers that DEFINE_GUID defines here (INITGUID). Exit status 0 when every step succeeded;
 * a failing step is named on standard error (the process then ends, releasing what it held). */
#define COBJMACROS
#define INITGUID
#include <windows.h>
#include <dshow.h>
#include <stdio.h>
#include <stdlib.h>

#include "WavWriterInterfaces.h"

/* The platform's WAVE parser. */
static const CLSID waveParser = {0xD51BD5A1, 0x7548, 0x11CF, {0xA5, 0x20, 0x00, 0x80, 0xC7, 0x7E, 0xF5, 0x8A}};

/* Returns 1 so that a caller can end with return Fail(...), which makes 1 the exit status of a
   failed step; E_UNEXPECTED, for example, prints as 0x8000FFFF. */
static int Fail(const char *step, HRESULT hr)
{
    fprintf(stderr, "trim_host_c: %s failed: 0x%08lX\n", step, (unsigned long)hr);
    return 1;
}

/* Converts in two passes: the first call only measures, the second fills. The length -1 makes both
   count the terminator, so "a.wav" takes 6 characters. The result is a heap block, or NULL when
   the allocation fails. */
static WCHAR *Widen(const char *text)
{
    int size = MultiByteToWideChar(CP_ACP, 0, text, -1, NULL, 0);
    WCHAR *wide = (WCHAR *)calloc((size_t)size, sizeof(WCHAR));
    if (wide)
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide, size);
    return wide;
}

/* The filter's first pin of the direction, with a reference; NULL when there is none. */
static IPin *FirstPin(IBaseFilter *filter, PIN_DIRECTION wanted)
{
    IEnumPins *pins = NULL;
    IPin *pin = NULL;
    if (FAILED(IBaseFilter_EnumPins(filter, &pins)))
        return NULL;
    /* Each pin arrives with a reference. The match leaves the loop still holding it; the others
       are released and pin is reset, so running out of pins returns NULL and not a released
       pointer. */
    while (IEnumPins_Next(pins, 1, &pin, NULL) == S_OK) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(IPin_QueryDirection(pin, &direction)) && direction == wanted)
            break;
        IPin_Release(pin);
        pin = NULL;
    }
    IEnumPins_Release(pins);
    return pin;
}

int main(int argc, char **argv)
{
    IGraphBuilder *graph = NULL;
    IBaseFilter *reader = NULL, *parser = NULL, *writer = NULL;
    IFileSourceFilter *source = NULL;
    IFileSinkFilter *sink = NULL;
    IWavWriterConfig *config = NULL;
    IWavWriterControl *control = NULL;
    IPin *readerOut = NULL, *parserIn = NULL, *parserOut = NULL, *input = NULL;
    IMediaControl *media = NULL;
    IMediaEvent *events = NULL;
    REFERENCE_TIME start, stop, startBack = 0, stopBack = 0;
    LONGLONG position = 0;
    LONG code = 0;
    HRESULT hr;

    if (argc != 5) {
        fprintf(stderr, "usage: trim_host_c INPUT OUTPUT START STOP\n");
        return 2;
    }
    /* There are 10,000,000 units in a second. At 44100 Hz, stereo, 16 bits, 15000000 is 66150
       frames, or byte offset 264600. Text without digits gives 0, and a stop of 0 means no end. */
    start = _strtoi64(argv[3], NULL, 10);
    stop = _strtoi64(argv[4], NULL, 10);
    if (FAILED(hr = CoInitialize(NULL)))
        return Fail("CoInitialize", hr);

    if (FAILED(hr = CoCreateInstance(&CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, &IID_IGraphBuilder, (void **)&graph)))
        return Fail("creating the graph", hr);
    if (FAILED(hr = CoCreateInstance(&CLSID_AsyncReader, NULL, CLSCTX_INPROC_SERVER, &IID_IBaseFilter, (void **)&reader)))
        return Fail("creating the source", hr);
    if (FAILED(hr = CoCreateInstance(&waveParser, NULL, CLSCTX_INPROC_SERVER, &IID_IBaseFilter, (void **)&parser)))
        return Fail("creating the parser", hr);
    if (FAILED(hr = CoCreateInstance(&CLSID_ZelvoWavWriter, NULL, CLSCTX_INPROC_SERVER, &IID_IBaseFilter, (void **)&writer)))
        return Fail("creating the writer", hr);

    /* The || chain ends at the first call that fails, so hr holds that call's result when the
       group's step is named. */
    if (FAILED(hr = IBaseFilter_QueryInterface(reader, &IID_IFileSourceFilter, (void **)&source)) ||
        FAILED(hr = IFileSourceFilter_Load(source, Widen(argv[1]), NULL)))
        return Fail("loading the input", hr);
    if (FAILED(hr = IBaseFilter_QueryInterface(writer, &IID_IFileSinkFilter, (void **)&sink)) ||
        FAILED(hr = IFileSinkFilter_SetFileName(sink, Widen(argv[2]), NULL)))
        return Fail("naming the output", hr);
    /* The range is set before the pins connect, because the check of the offered media type
       depends on whether there is a range. */
    if (FAILED(hr = IBaseFilter_QueryInterface(writer, &IID_IWavWriterConfig, (void **)&config)) ||
        FAILED(hr = IWavWriterConfig_SetStartTime(config, start)) ||
        FAILED(hr = IWavWriterConfig_SetStopTime(config, stop)) ||
        FAILED(hr = IWavWriterConfig_GetStartTime(config, &startBack)) ||
        FAILED(hr = IWavWriterConfig_GetStopTime(config, &stopBack)))
        return Fail("setting the range", hr);
    if (startBack != start || stopBack != stop)
        return Fail("reading the range back", E_UNEXPECTED);

    /* ConnectDirect below needs both filters to be in the graph already. */
    if (FAILED(hr = IGraphBuilder_AddFilter(graph, reader, L"Source")) ||
        FAILED(hr = IGraphBuilder_AddFilter(graph, parser, L"Parser")) ||
        FAILED(hr = IGraphBuilder_AddFilter(graph, writer, L"Writer")))
        return Fail("adding the filters", hr);
    /* The source has an output pin to find only once its file is loaded. */
    readerOut = FirstPin(reader, PINDIR_OUTPUT);
    parserIn = FirstPin(parser, PINDIR_INPUT);
    if (!readerOut || !parserIn || FAILED(hr = IGraphBuilder_ConnectDirect(graph, readerOut, parserIn, NULL)))
        return Fail("connecting the source to the parser", hr);
    /* Looked up only now, because the parser creates its output pin when its input is connected
       and the header is read. ConnectDirect puts no other filter between the two, so the writer
       gets the parser's own format. */
    parserOut = FirstPin(parser, PINDIR_OUTPUT);
    if (FAILED(hr = IBaseFilter_FindPin(writer, L"Input", &input)) || !parserOut ||
        FAILED(hr = IGraphBuilder_ConnectDirect(graph, parserOut, input, NULL)))
        return Fail("connecting the parser to the writer", hr);

    if (FAILED(hr = IGraphBuilder_QueryInterface(graph, &IID_IMediaControl, (void **)&media)) ||
        FAILED(hr = IGraphBuilder_QueryInterface(graph, &IID_IMediaEvent, (void **)&events)))
        return Fail("asking the graph for its control", hr);
    if (FAILED(hr = IMediaControl_Run(media)))
        return Fail("running", hr);
    /* Waits at most 60000 ms. The wait can also succeed with another event code, such as an abort;
       hr is then a success, so E_UNEXPECTED is reported instead. */
    if (FAILED(hr = IMediaEvent_WaitForCompletion(events, 60000, &code)) || code != EC_COMPLETE)
        return Fail("waiting for EC_COMPLETE", FAILED(hr) ? hr : E_UNEXPECTED);
    /* The graph keeps running after EC_COMPLETE until it is stopped. */
    if (FAILED(hr = IMediaControl_Stop(media)))
        return Fail("stopping", hr);
    /* The position counts from the start of the stream, including the bytes skipped before the
       range. At 176400 bytes a second, a range from 10000000 to 15000000 ends at 264600, though
       only 88200 bytes are written. */
    if (FAILED(hr = IBaseFilter_QueryInterface(writer, &IID_IWavWriterControl, (void **)&control)) ||
        FAILED(hr = IWavWriterControl_GetPosition(control, &position)))
        return Fail("reading the position", hr);
    printf("trim_host_c: %lld bytes of the stream consumed\n", (long long)position);

    /* Every interface must be released before CoUninitialize, which can unload the modules that
       hold their code. */
    IWavWriterControl_Release(control);
    IMediaEvent_Release(events);
    IMediaControl_Release(media);
    IPin_Release(input);
    IPin_Release(parserOut);
    IPin_Release(parserIn);
    IPin_Release(readerOut);
    IWavWriterConfig_Release(config);
    IFileSinkFilter_Release(sink);
    IFileSourceFilter_Release(source);
    IGraphBuilder_Release(graph);
    IBaseFilter_Release(writer);
    IBaseFilter_Release(parser);
    IBaseFilter_Release(reader);
    CoUninitialize();
    return 0;
}
