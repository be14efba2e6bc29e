// The native tool's input when it is a WAV, RF64 or Wave64 file whose samples it reads itself
// (WaveHeader.h): the data chunk's bytes straight from the file into the sample buffers with
// read(2), from any frame on. libsndfile is not involved (nor loaded) for such a file.
#pragma once

#include <cstdint>
#include <string>

#include "AudioInput.h"
#include "StreamFormat.h"
#include "WaveHeader.h"

class WaveFileInput : public AudioInput {
public:
    WaveFileInput() = default;
    ~WaveFileInput() override;
    WaveFileInput(const WaveFileInput &) = delete;
    WaveFileInput &operator=(const WaveFileInput &) = delete;

    // Opens the file and reads its header: false when it cannot be opened or is not a file
    // this reader takes (then libsndfile reads it, or says what is wrong with it).
    bool Open(const std::string &path);
    // After a failed Open: for a file that no reader can read as it is, the sentence saying what
    // is wrong with it (libsndfile is not asked then); otherwise empty.
    std::string Refusal() const { return problem.empty() ? std::string() : name + " " + problem + "."; }

    const StreamFormat &Format() const override { return layout.format; }
    std::int64_t Frames() const override { return layout.dataBytes / layout.format.BlockAlign(); }
    std::int64_t DeclaredFrames() const override { return layout.declaredBytes / layout.format.BlockAlign(); }

    // At most Frames().
    bool SeekToFrame(std::int64_t frame) override;

    long Read(unsigned char *buffer, long capacity) override;
    // With where the input broke.
    std::string ReadError() const override;

private:
    int descriptor = -1;
    std::string name; // as the user is told of it
    std::string problem; // ParseWaveHeader's
    WaveLayout layout;
    std::int64_t position = 0; // in the data
    int error = 0;             // errno of the failure
};
