#include "AudioInput.h"

#include "SndfileInput.h"
#include "WaveFileInput.h"

std::unique_ptr<AudioInput> OpenAudioInput(const std::string &path, std::string *sentence)
{
    auto wave = std::make_unique<WaveFileInput>();
    if (wave->Open(path))
        return wave;
    *sentence = wave->Refusal();
    if (!sentence->empty())
        return nullptr;
    auto sndfile = std::make_unique<SndfileInput>();
    if (!sndfile->Open(path, sentence))
        return nullptr;
    return sndfile;
}
