// Who the writer core tells of the end of the range.
#pragma once

// Told by Write when a buffer has passed the end of the range and the output is finished;
// the filter completes its input pin, which raises EC_COMPLETE once per run.
// OnRangeEnd runs on the streaming thread with both writer locks held: the receive lock (taken
// by the pin's Receive) and the filter lock (taken by Receive and again by Write). What it does
// may take either again (both are recursive), but it must not wait for another thread that
// takes one of them.
class CRangeEndHandler {
public:
    virtual void OnRangeEnd() = 0;

protected:
    ~CRangeEndHandler() = default;
};
