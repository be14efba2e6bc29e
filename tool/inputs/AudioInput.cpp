#include "tool/inputs/AudioInput.h"

#include "tool/inputs/WaveFileInput.h"

bool ReadWithOwnReader(const std::string &path, OwnReading *reading, std::string *sentence)
{
    auto descriptor = std::make_shared<InputDescriptor>();
    if (!descriptor->Open(path, sentence))
        return false;
    auto wave = std::make_unique<WaveFileInput>();
    if (descriptor->IsFile()) {
        if (wave->OpenFile(descriptor)) {
            reading->input = std::move(wave);
            return true;
        }
        *sentence = wave->Refusal();
        reading->file = std::move(descriptor);
        return sentence->empty();
    }
    // A stream: the tool's own reader takes its header as it arrives, or another reader gets
    // the stream from its first byte.
    auto stream = std::make_shared<InputStream>(descriptor);
    if (wave->OpenStream(stream)) {
        reading->input = std::move(wave);
        return true;
    }
    *sentence = wave->Refusal();
    if (!sentence->empty() || stream->Interrupted())
        return false;
    reading->stream = std::move(stream);
    return true;
}
