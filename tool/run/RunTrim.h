// One run of the tool: the input streamed through a graph into the writer (RunTrim.cpp), the
// same steps on both targets over each target's graph (TrimGraph.h).
#pragma once

#include "tool/cli/Messages.h"
#include "tool/cli/Options.h"

// Returns the exit status: 0 on success, 1 for any failure (already reported).
int RunTrim(const Options &options, Console &console);
