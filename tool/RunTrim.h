// One run of the tool: the input streamed through a graph into the writer. Each target has
// its own graph: natively one of the tool's own around a libsndfile reader, on Windows the
// system's filter graph manager with its source and decoder filters.
#pragma once

#include "tool/Messages.h"
#include "tool/Options.h"

// Returns the exit status: 0 on success, 1 for any failure (already reported).
int RunTrim(const Options &options, Console &console);
