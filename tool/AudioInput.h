// The native tool's input, read in whole frames: the tool's own reader for the WAV, RF64 and
// Wave64 inputs it reads itself (WaveFileInput), libsndfile for everything else
// (SndfileInput), which is then loaded. A file is read from any frame on; a stream (standard
// input, a pipe) from its start, as its bytes arrive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tool/StreamFormat.h"

class AudioInput {
public:
    virtual ~AudioInput() = default;

    // The format of the bytes Read delivers.
    virtual const StreamFormat &Format() const = 0;
    // Frames in the input (a stream: as its header declares them); -1 when not known.
    virtual std::int64_t Frames() const = 0;
    // Frames the input's header declares: more than Frames() for a file cut short, whose
    // reading then breaks off before its declared length; -1 when not known.
    virtual std::int64_t DeclaredFrames() const { return Frames(); }
    // Positions the reading at a frame. false when the input cannot be positioned there.
    virtual bool SeekToFrame(std::int64_t frame) = 0;
    // Reads whole frames into the buffer, at most capacity bytes, and for a stream no more
    // than have arrived once one frame has: the byte count, 0 at the end (or once the process
    // has been asked to end), or -1 after a read error (ReadError tells it).
    virtual long Read(unsigned char *buffer, long capacity) = 0;
    virtual std::string ReadError() const = 0;
};

// The input opened by the reader that takes it; null with *sentence naming the cause, or
// with *sentence empty when the process was asked to end before the input's header arrived.
std::unique_ptr<AudioInput> OpenAudioInput(const std::string &path, std::string *sentence);
