/*
 * Refuses an unusable output name and leaves one sentence for the user saying why; *sentence is
 * written only on refusal. CheckOutput goes from the name's spelling to what lies under it:
 * encoding, length, identity with the input, then the kind of path. A path that does not exist
 * goes on to CheckNameOfAFile. CheckOutputIsNotModule stands apart because it needs a writer to
 * ask for its module's path.
 */
#include "OutputChecks.h"

#include <windows.h>

#include "HostSystem.h"
#include "WidePath.h"

namespace {

// A name that ends in a separator names a folder, which a name for a file to be made must not
// (the system would say only that it cannot be created, or that access is denied).
bool CheckNameOfAFile(const std::string &output, const std::string &shown, std::string *sentence)
{
#ifdef _WIN32
    const char *const separators = "/\\";
#else
    const char *const separators = "/";
#endif
    // The last character that is not a separator. For "out.wav" it is index 6, the end of the
    // name, which passes; for "out//" it is index 2 of 5 characters, so the folder asked about is
    // "out".
    const std::size_t end = output.find_last_not_of(separators);
    if (end == output.size() - 1)
        return true;
    const std::string folder = output.substr(0, end + 1);
    const bool missing = KindOfPath(folder) == PathKind::Missing;
    *sentence = shown + " names a folder (its name ends in '" + output.substr(end + 1, 1) + "'), but " +
                (missing ? "there is no folder '" + ShownName(folder) + "'" : "'" + ShownName(folder) + "' is not a folder") +
                "; name a file.";
    return false;
}

} // namespace

bool CheckOutput(const Options &options, std::string *sentence)
{
    const std::string &output = options.output;
    if (output == "-")
        return true;
    const std::string shown = "output '" + ShownName(output) + "'";
    std::wstring wide;
    // The conversion comes first because the length check below counts the converted name on
    // Windows.
    if (!ExactWidePath(output, &wide)) {
        *sentence = "the name of " + shown +
                    " is not valid UTF-8, and the writer, which takes names in Unicode, would write another file; "
                    "rename it.";
        return false;
    }
    // The writer takes names shorter than MAX_PATH: natively in bytes, on Windows in characters.
#ifdef _WIN32
    const std::size_t length = wide.size();
#else
    const std::size_t length = output.size();
#endif
    // A name of exactly MAX_PATH is refused too, hence the MAX_PATH - 1 in the sentence.
    if (length >= MAX_PATH) {
        *sentence = "the name of " + shown + " is " + std::to_string(length) + " characters long; the writer takes at most " +
                    std::to_string(MAX_PATH - 1) + ".";
        return false;
    }
    // Standard input has no path to compare.
    if (options.input != "-" && SameFile(options.input, output)) {
        *sentence = shown + " is the input itself; choose another name.";
        return false;
    }
    switch (KindOfPath(output)) {
    case PathKind::Folder:
        *sentence = shown + " is a folder; name a file in it.";
        return false;
    case PathKind::Device:
        if (options.raw)
            break;
        *sentence = shown + " is a device, not a file: a WAV file is finished by rewriting its header. "
                            "Use --raw to write samples to a device.";
        return false;
    case PathKind::Missing:
        return CheckNameOfAFile(output, shown, sentence);
    case PathKind::File:
        break;
    }
    return true;
}

bool CheckOutputIsNotModule(const Options &options, const WriterClient &writer, std::string *sentence)
{
    const std::string module = writer.ModulePath();
    // Standard output and an empty module path both skip the comparison and pass.
    if (options.output != "-" && !module.empty() && SameFile(module, options.output)) {
        *sentence = "output '" + ShownName(options.output) + "' is the writer's module in use ('" + ShownName(module) +
                    "'); choose another name.";
        return false;
    }
    return true;
}
