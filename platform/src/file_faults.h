// Between the file calls and their test control: each file call reports itself here first and
// learns whether it is the one planned to fail.
#pragma once

#include "standin/faults.h"

namespace standin {

struct PlannedFailure {
    bool fails;
    DWORD error;
    DWORD partial; // WriteFile only: bytes that reach the file before the failure
};

// Counts a call of `call` and answers whether it must fail.
PlannedFailure CountFileCall(FileCall call);

} // namespace standin
