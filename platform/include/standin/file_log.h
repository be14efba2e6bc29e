// Test control of the stand-in (native target only): a log of what reached the process's
// files, call by call, so that a test can rebuild every state a file could be left in after a
// power cut. Not part of the platform. Thread-safe.
#pragma once

#include <vector>

#include "types.h"

namespace standin {

// One file call that changed a file or promised its bytes to the device.
struct FileEvent {
    enum class Kind { Write, SetEnd, Flush };
    Kind kind;
    HANDLE file;             // the handle of the call
    LONGLONG offset;         // Write: where its bytes went; SetEnd: the file's new size
    std::vector<BYTE> bytes; // Write: the bytes that reached the file (of a failed write, those before it)
};

// Starts a new log (the earlier one is dropped): from now on every WriteFile that moved bytes,
// every SetEndOfFile and every FlushFileBuffers that succeeded is recorded, in their order.
void StartFileLog();
// Stops recording and gives the log.
std::vector<FileEvent> StopFileLog();

} // namespace standin
