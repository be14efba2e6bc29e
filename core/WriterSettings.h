// The writer's settings as a whole, as a host sets them one by one through the writer's
// interfaces and as the writer saves and loads them: the output's name, the range, and the
// modes and tags the next output opens with.
#pragma once

#include <string>

#include <windows.h>
#include <dshow.h>

#include "format/WavMetadata.h"
#include "WavWriterInterfaces.h"

struct WriterSettings {
    std::wstring fileName; // empty: no name
    REFERENCE_TIME startTime = 0;
    REFERENCE_TIME stopTime = 0;
    LONG largeFileMode = ZELVO_LARGE_FILE_WAV;
    LONG headerLayout = ZELVO_HEADER_LAYOUT_CANONICAL;
    LONG flushMode = ZELVO_FLUSH_NONE;
    DWORD fileMode = AM_FILE_OVERWRITE;
    WavMetadata metadata; // the next file's tags (IWavWriterInfo)

    bool operator==(const WriterSettings &other) const
    {
        return fileName == other.fileName && startTime == other.startTime && stopTime == other.stopTime &&
               largeFileMode == other.largeFileMode && headerLayout == other.headerLayout &&
               flushMode == other.flushMode && fileMode == other.fileMode && metadata == other.metadata;
    }
    bool operator!=(const WriterSettings &other) const { return !(*this == other); }
};
