/*
 * Positions one input for the range, streams it through a source filter, and folds read and
 * delivery errors into the stream's end.
 */
#include "tool/source/ReaderSource.h"

#include <utility>

StreamEnd ReaderSource::PlanStream(WriterClient &writer, ResolvedRange *range)
{
    const StreamFormat &format = input->Format();
    StreamEnd end;
    end.inputFrames = input->DeclaredFrames();
    // An unknown length, -1, fails the second test, so that input is not positioned.
    if (range->startFrame > 0 && range->startFrame < end.inputFrames && input->SeekToFrame(range->startFrame)) {
        end.inputOffset = range->startFrame * format.BlockAlign();
        end.inputFrames -= range->startFrame;
        *range = RangeFromItsStart(*range, format.samplesPerSec);
        writer.SetRange(*range);
    }
    // Taken from *range after any seek has rebased it; without a seek, frame 1000 of 4-byte frames
    // gives 4000.
    end.skippedBytes = range->startFrame * format.BlockAlign();
    return end;
}

bool ReaderSource::Create(const StreamPlan &plan, KeepReadingFunction keepReading)
{
    AudioInput &from = *input;
    source.Attach(CToolSource::Create(
        from.Format(), plan, [&from](BYTE *buffer, long capacity) { return from.Read(buffer, capacity); },
        std::move(keepReading)));
    return static_cast<bool>(source);
}

void ReaderSource::CompleteEnd(StreamEnd *end) const
{
    // A read error replaces even an interrupt's E_ABORT; a delivery failure only replaces success.
    if (source->ReadFailed()) {
        end->failure = E_FAIL;
        end->cause = input->ReadError();
    } else if (SUCCEEDED(end->failure)) {
        end->failure = source->DeliveryFailure();
    }
}
