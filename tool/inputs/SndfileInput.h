// The input of the native tool when the tool does not read it itself (AudioInput.h), read with
// libsndfile: every format libsndfile reads. A PCM or float WAV (also WAVEX, W64, RF64) passes
// through byte for byte: its data chunk is read raw. Every other format is decoded to
// little-endian PCM at the input's own resolution (24-bit stays 24-bit, float stays float);
// lossy and companded formats become 16-bit.
//
// A file libsndfile reads itself. A stream (standard input, a pipe) the tool reads (InputStream)
// and hands on to libsndfile through a pipe of its own, which libsndfile reads as the stream it
// is: a request to end the process closes that pipe, so libsndfile is never left waiting in a
// read, and each read asks libsndfile for no more than has arrived.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sndfile.h>

#include "tool/inputs/AudioInput.h"
#include "tool/inputs/InputStream.h"
#include "tool/cli/StreamFormat.h"

class SndfileInput : public AudioInput {
public:
    SndfileInput();
    ~SndfileInput() override;
    SndfileInput(const SndfileInput &) = delete;
    SndfileInput &operator=(const SndfileInput &) = delete;

    // A file, named by path ("-": the file on standard input). false with *sentence naming the
    // cause: unreadable, or a format not read.
    bool OpenFile(const std::string &path, std::shared_ptr<InputDescriptor> input, std::string *sentence);
    // A stream, from its first byte (the bytes a header reader kept first). false with
    // *sentence naming the cause, or empty when the stream was interrupted.
    bool OpenStream(std::shared_ptr<InputStream> input, std::string *sentence);

    const StreamFormat &Format() const override { return format; }
    // A file: the frames it holds; a stream: those its header declares. -1 when not known.
    std::int64_t Frames() const override { return frames; }
    // Those the header declares, where it declares a length; Frames() otherwise.
    std::int64_t DeclaredFrames() const override { return declaredFrames; }

    // Through libsndfile's seeking: false on a stream.
    bool SeekToFrame(std::int64_t frame) override;
    long Read(unsigned char *buffer, long capacity) override;
    // With where the input broke.
    std::string ReadError() const override;
    // What libsndfile read of the header's strings and "bext" chunk (SndfileInput.cpp's map).
    const WavTags &Tags() const override { return tags; }

private:
    enum class Sample { Unsigned8, Signed16, Signed24, Signed32, Float32, Float64 };
    class Feed;

    // The format of the file opened, set up for reading; false with *sentence.
    bool TakeFormat(const SF_INFO &info, std::string *sentence);
    // The frames a header declares, as libsndfile gives them for an input whose length it
    // cannot know: -1 when it declares none (libsndfile then counts to the end of such an
    // input) or a placeholder.
    std::int64_t Declared(const SF_INFO &info) const;
    // At the end of the samples: whether the input ended within a frame (then a failure).
    bool EndsWithinFrame();

    std::shared_ptr<InputDescriptor> descriptor;
    std::unique_ptr<Feed> feed; // a stream's
    SNDFILE *file = nullptr;
    std::string name; // as the user is told of it
    std::int64_t bytesRead = 0; // the position in the input's samples
    StreamFormat format;
    WavTags tags;
    Sample sample = Sample::Signed16;
    int storedFrameBytes = 0; // of a frame in the input, 0 when its encoding varies
    std::int64_t frames = -1;
    std::int64_t declaredFrames = -1;
    bool passThrough = false;
    // The samples run to the end of the input (RunsToTheEnd), from dataStart on.
    bool runsToTheEnd = false;
    std::int64_t dataStart = 0;
    bool brokeInFrame = false;
    // Decoded samples on their way to bytes: doubles, or ints or floats in the same storage.
    std::vector<double> scratch;
};
