// The WAV file the writer left, as its header describes it: from the large-file mode and the
// bytes taken when every write succeeded, otherwise read back from the file's header.
#pragma once

#include <cstdint>
#include <string>

#include <windows.h>

#include "WavLimits.h"
#include "WriterClient.h"

// A finished WAV file as its header describes it.
struct SettledWav {
    std::int64_t headerBytes = kWavHeaderBytes; // or kRf64ReadyHeaderBytes
    std::int64_t dataBytes = 0;
    bool rf64 = false;
};

// The file the writer made of dataBytes in a large-file mode, as its header describes it.
SettledWav WrittenWav(LONG largeFileMode, std::int64_t dataBytes);

// The data size that the finished file's header gives: a canonical file's, an RF64-ready
// one's (its first chunk "JUNK", or "ds64" on the way to RF64), or an RF64 file's from its
// "ds64" chunk. Nothing is cut here: a writer whose Finish succeeded has already cut off what a
// failed write left behind the counted data (the core's finish), so the file is exactly the
// WAV file its header describes. false when the file is missing or its header unreadable.
bool SettleWavFile(const std::string &path, SettledWav *settled);

// Where the data start in the WAV file of the writer's large-file mode: 44 or 80.
std::int64_t WavHeaderBytes(const WriterClient &writer);
