// The output's name checked before anything is made: the name the writer would really write,
// not the input, not the file behind a standard stream, not a folder, not a device for a WAV
// file, not a file the tool has loaded.
#pragma once

#include <string>

#include "tool/cli/Options.h"
#include "tool/writer_client/WriterClient.h"

// Whether the writer takes the name exactly as it is: bytes that are UTF-8 (or it would write
// another file) and shorter than it takes. false with *sentence naming the cause for `shown`
// ("output 'x.wav'").
bool CheckWriterName(const std::string &name, const std::string &shown, std::string *sentence);

// The output's name checked before anything is made, false with *sentence naming the cause:
// a name the writer would turn into another, one too long for it, the input itself (named or
// behind standard input, and standard output when it is the input's file: it would be
// truncated before it is read), the file behind standard input or output, a folder or a name
// that ends in a separator (it names a folder), and for a WAV file a device (NUL, /dev/null: a
// WAV file is finished by rewriting its header), and with --no-clobber any OUTPUT that exists.
bool CheckOutput(const Options &options, std::string *sentence);

// With --no-clobber, refuses an OUTPUT that exists (a file, a link to one, a device); asked
// before anything is read and again when the output is made. Standard output is written.
bool CheckNoClobber(const Options &options, std::string *sentence);

// Refuses an output that is a file mapped into the process: the writer's module in use, the
// tool's program, the platform library, libsndfile (each would be truncated while it runs).
// Asked just before the output is made, once everything the run needs is loaded.
bool CheckOutputIsNotLoaded(const Options &options, const WriterClient &writer, std::string *sentence);
