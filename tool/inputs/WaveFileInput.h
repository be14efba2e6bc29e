// The tool's input when it is a WAV, RF64 or Wave64 file whose samples it reads itself
// (WaveHeader.h), on both targets: the data chunk's bytes straight from the input into the
// sample buffers (read(2), on Windows the C runtime's _read), from any frame on for a file, as
// they arrive for a stream (standard input, a pipe). Neither libsndfile nor the system's
// parsers are involved for such an input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tool/inputs/AudioInput.h"
#include "tool/inputs/InputStream.h"
#include "tool/cli/StreamFormat.h"
#include "tool/inputs/WaveHeader.h"

class WaveFileInput : public AudioInput {
public:
    // Reads the header of a file: false when it is not a file this reader takes (then
    // libsndfile reads it, or says what is wrong with it).
    bool OpenFile(std::shared_ptr<InputDescriptor> file);
    // Reads the header of a stream as it arrives; false as for a file, the bytes read kept in
    // the stream for another reader (or the stream interrupted).
    bool OpenStream(std::shared_ptr<InputStream> stream);
    // After a failed OpenFile or OpenStream: for an input that no reader can read as it is,
    // the sentence saying what is wrong with it (libsndfile is not asked then); otherwise empty.
    std::string Refusal() const { return problem.empty() ? std::string() : name + " " + problem + "."; }

    const StreamFormat &Format() const override { return layout.format; }
    // A file: the frames it holds. A stream: those its header declares, -1 for a stream of
    // unknown length.
    std::int64_t Frames() const override;
    std::int64_t DeclaredFrames() const override;

    // At most Frames(); a stream cannot be positioned.
    bool SeekToFrame(std::int64_t frame) override;

    long Read(unsigned char *buffer, long capacity) override;
    // With where the input broke.
    std::string ReadError() const override;
    // The INFO entries and "bext" chunk before the data, and of a file after it as well.
    const WavTags &Tags() const override { return tags; }

private:
    // The layout from the header read through readAt, in an input of `length` bytes (a
    // file's, or more than any stream holds); a length the header does not know becomes the
    // whole input's.
    bool ReadLayout(std::int64_t length, const ReadAtFunction &readAt);
    long ReadStream(unsigned char *buffer, long capacity);

    std::shared_ptr<InputDescriptor> file;
    std::shared_ptr<InputStream> stream;
    std::string name;    // as the user is told of it
    std::string problem; // ParseWaveHeader's
    WaveLayout layout;
    WavTags tags;
    bool lengthKnown = true;   // a stream's header declares its length
    std::int64_t position = 0; // in the data
    int error = 0;             // errno of the failure
    bool brokeInFrame = false; // a stream that ended within a sample frame
    std::vector<unsigned char> carried; // a stream's bytes of a frame not yet whole
};
