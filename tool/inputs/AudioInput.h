// The tool's input, read in whole frames: the tool's own reader for the WAV, RF64 and Wave64
// inputs it reads itself (WaveFileInput), on both targets; natively libsndfile for everything
// else (SndfileInput), which is then loaded. A file is read from any frame on; a stream
// (standard input, a pipe) from its start, as its bytes arrive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tool/inputs/InputStream.h"
#include "tool/cli/StreamFormat.h"
#include "tool/cli/Tags.h"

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
    // The tags the input carries (WaveTags.h; natively libsndfile's strings for the rest).
    virtual const WavTags &Tags() const = 0;
};

// What the tool's own reader makes of an input: the reader (input), or, when it does not take
// the input, the input left for another reader: a file's descriptor, or a stream whose first
// bytes are kept for it.
struct OwnReading {
    std::unique_ptr<AudioInput> input;
    std::shared_ptr<InputDescriptor> file;
    std::shared_ptr<InputStream> stream;
};
// false with *sentence naming the cause (an input missing, or one no reader can read as it
// is), or with *sentence empty when the process was asked to end before the header arrived.
bool ReadWithOwnReader(const std::string &path, OwnReading *reading, std::string *sentence);

// Natively: the input opened by the reader that takes it, the tool's own or libsndfile; null
// as ReadWithOwnReader fails.
std::unique_ptr<AudioInput> OpenAudioInput(const std::string &path, std::string *sentence);
