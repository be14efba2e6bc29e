// The writer in a process that is killed: streams 16-bit stereo at 11,025 Hz (44,100 bytes a
// second) through the writer core into OUTPUT, in buffers of BUFFER bytes, each byte the
// stream position % 251. After the output is open it prints the bytes written so far (0, or
// START), and after every Write that
// returned it prints the data bytes written so far, one line each, flushed: whatever it printed
// has reached the file, header updates included. After LIMIT bytes it prints "end" and waits
// to be killed. MODE is the core's large-file mode (0: the 44-byte header, 1: the 80-byte one).
// START > 0 starts the counters there, as after that many bytes of writes (the file is sparse
// up to them); the stream's positions, the reports and LIMIT count from 0 all the same.
// LAYOUT is the core's header layout; in layout 1 the connection is extensible, front left and
// right (mask 3), so the header carries the extensible fmt chunk and a fact chunk. GATHERED 1
// delivers the buffers to be gathered (Delivery::MayGather): the reports then count only what
// the writer has written of them. TAGS 1
// sets INFO entries (INAM "Killed take", IART "Zelvo") and a bext chunk (description "Kill
// test", originator "Zelvo", time reference 441000) before the output opens.
//   stream_child OUTPUT [BUFFER [LIMIT [MODE [START [LAYOUT [GATHERED [TAGS]]]]]]]
#include <windows.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/WavWriterCore.h"
#include "tests/core/CoreTestSupport.h"

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 9) {
        std::fprintf(stderr, "usage: %s OUTPUT [BUFFER [LIMIT [MODE [START [LAYOUT [GATHERED [TAGS]]]]]]]\n", argv[0]);
        return 2;
    }
    const std::string output = argv[1];
    const LONG buffer = argc > 2 ? std::atol(argv[2]) : 1764;
    const LONGLONG limit = argc > 3 ? std::atoll(argv[3]) : 16LL << 20;
    const LONG mode = argc > 4 ? std::atol(argv[4]) : 0;
    const LONGLONG start = argc > 5 ? std::atoll(argv[5]) : 0;
    const LONG layout = argc > 6 ? std::atol(argv[6]) : 0;
    const CWavWriterCore::Delivery delivery =
        argc > 7 && std::atol(argv[7]) == 1 ? CWavWriterCore::Delivery::MayGather : CWavWriterCore::Delivery::Now;
    const bool tags = argc > 8 && std::atol(argv[8]) != 0;

    CWavWriterCore core;
    AudioFormat format{2, 16, 11025, WAVE_FORMAT_PCM};
    if (layout == ZELVO_HEADER_LAYOUT_STREAM) {
        format.extensible = true;
        format.channelMask = SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
        format.validBitsPerSample = 16;
    }
    core.SetFormat(format);
    if (tags && (FAILED(core.SetInfoText(L"INAM", 4, L"Killed take", 11)) || FAILED(core.SetInfoText(L"IART", 4, L"Zelvo", 5)) ||
                 FAILED(core.SetBroadcastInfo(L"Kill test", 9, L"Zelvo", 5, 441000)))) {
        std::fprintf(stderr, "%s: the tags were refused\n", output.c_str());
        return 1;
    }
    const std::wstring name(output.begin(), output.end());
    if (FAILED(core.SetLargeFileMode(mode)) || FAILED(core.SetHeaderLayout(layout)) || FAILED(core.SetFileName(name.c_str())) || FAILED(core.ComputeRange()) || FAILED(core.OpenOutput())) {
        std::fprintf(stderr, "%s: cannot open the output\n", output.c_str());
        return 1;
    }
    if (start > 0)
        CoreTestAccess::StartCountersAt(core, start, start);
    std::printf("%lld\n", static_cast<long long>(core.BytesWritten()));
    std::fflush(stdout);

    std::vector<BYTE> data(static_cast<size_t>(buffer));
    for (LONGLONG position = start; position < limit; position += buffer) {
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<BYTE>((position + static_cast<LONGLONG>(i)) % 251);
        if (FAILED(core.Write(data.data(), buffer, delivery))) {
            std::fprintf(stderr, "%s: a write failed\n", output.c_str());
            return 1;
        }
        std::printf("%lld\n", static_cast<long long>(core.BytesWritten()));
        std::fflush(stdout);
    }
    std::printf("end\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
