// The output's name checked before anything is made: the name the writer would really write,
// not the input, not a folder, not a device for a WAV file, not the writer's own module.
#pragma once

#include <string>

#include "Options.h"
#include "WriterClient.h"

// The output's name checked before anything is made, false with *sentence naming the cause:
// a name the writer would turn into another (bytes that are not UTF-8), one too long for it,
// the input itself (it would be truncated before it is read), a folder or a name that ends in a
// separator (it names a folder), and for a WAV file a device (NUL, /dev/null: a WAV file is
// finished by rewriting its header).
bool CheckOutput(const Options &options, std::string *sentence);

// Refuses an output that is the file of the writer's module in use (the module would be
// truncated while it runs).
bool CheckOutputIsNotModule(const Options &options, const WriterClient &writer, std::string *sentence);
