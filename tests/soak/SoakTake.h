// One take as a recording host makes it, with a writer of the built module: create the writer, name a file (or install a host sink), set a short range, connect, run,
// stop, finish, release. What each take checks of its output, and the ways a take can fail.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

#include <dshow.h>

#include <functional>

#include "owners/ComPtr.h"

// How a take goes wrong, if it does.
enum class TakeFault {
    None,
    RefusedFormat, // the input pin refuses the source's format
    FailedWrite,   // a write of the stream fails (natively, the stand-in's fault planner)
    FullDisk,      // the output is a full device (a node made in the build folder)
    FailingSink,   // the host sink's Write fails
};

const char *NameOf(TakeFault fault);

struct TakePlan {
    std::uint64_t number = 0;
    bool toSink = false;        // the host sink, otherwise the file
    std::string file;           // the output file's name when not to the sink
    REFERENCE_TIME start = 0;   // the range
    REFERENCE_TIME stop = 0;
    TakeFault fault = TakeFault::None;
};

// How the host creates its writer: the module's class factory, or CoCreateInstance.
using WriterCreation = std::function<HRESULT(ComPtr<IBaseFilter> *writer)>;

// Runs one take with a new writer and checks it with gtest assertions: the file's bytes or
// the sink's against the source's range, one EC_COMPLETE (or, for a failing take, one
// EC_ERRORABORT and no EC_COMPLETE), the sink's references given back once the writer is
// released.
void RunTake(const WriterCreation &create, const TakePlan &plan);
