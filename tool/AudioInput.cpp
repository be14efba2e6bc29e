/*
 * Opens the path once and offers it to the tool's own reader first, then to libsndfile, with both
 * sharing the same descriptor or stream. Files and streams take separate branches.
 */
#include "tool/AudioInput.h"

#include "tool/InputStream.h"
#include "tool/SndfileInput.h"
#include "tool/WaveFileInput.h"

std::unique_ptr<AudioInput> OpenAudioInput(const std::string &path, std::string *sentence)
{
    auto descriptor = std::make_shared<InputDescriptor>();
    if (!descriptor->Open(path, sentence))
        return nullptr;
    if (descriptor->IsFile()) {
        auto wave = std::make_unique<WaveFileInput>();
        if (wave->OpenFile(descriptor))
            return wave;
        *sentence = wave->Refusal();
        // An empty refusal lets libsndfile try; any text in it is final and becomes the caller's
        // sentence.
        if (!sentence->empty())
            return nullptr;
        auto sndfile = std::make_unique<SndfileInput>();
        if (!sndfile->OpenFile(path, descriptor, sentence))
            return nullptr;
        return sndfile;
    }
    // A stream: the tool's own reader takes its header as it arrives, or libsndfile gets the
    // stream from its first byte.
    auto stream = std::make_shared<InputStream>(descriptor);
    auto wave = std::make_unique<WaveFileInput>();
    if (wave->OpenStream(stream))
        return wave;
    *sentence = wave->Refusal();
    // An interrupted stream stops here even with an empty refusal, so libsndfile is not started on
    // it.
    if (!sentence->empty() || stream->Interrupted())
        return nullptr;
    auto sndfile = std::make_unique<SndfileInput>();
    if (!sndfile->OpenStream(stream, sentence))
        return nullptr;
    return sndfile;
}
