#include "tool/output/OutputChecks.h"

#include <windows.h>

#include "tool/host_system/HostSystem.h"
#include "tool/host_system/WidePath.h"

namespace {

// The input is the output's file: a named input, or the file behind standard input; the
// output a named file, or the file behind standard output.
bool OutputIsInput(const Options &options)
{
    FileIdentity input;
    FileIdentity output;
    const bool haveInput = options.input == "-" ? IdentifyStandardStream(StandardStream::Input, &input)
                                                : IdentifyFile(options.input, &input);
    const bool haveOutput = options.output == "-" ? IdentifyStandardStream(StandardStream::Output, &output)
                                                  : IdentifyFile(options.output, &output);
    return haveInput && haveOutput && input == output;
}

// A name that ends in a separator names a folder, which a name for a file to be made must not
// (the system would say only that it cannot be created, or that access is denied).
bool CheckNameOfAFile(const std::string &output, const std::string &shown, std::string *sentence)
{
#ifdef _WIN32
    const char *const separators = "/\\";
#else
    const char *const separators = "/";
#endif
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

// The standard stream whose file a named output is, or nullptr.
const char *StreamBehind(const std::string &output)
{
    FileIdentity named;
    if (!IdentifyFile(output, &named))
        return nullptr;
    for (const auto &[stream, name] : {std::pair{StandardStream::Input, "standard input"},
                                       std::pair{StandardStream::Output, "standard output"}}) {
        FileIdentity behind;
        if (IdentifyStandardStream(stream, &behind) && behind == named)
            return name;
    }
    return nullptr;
}

} // namespace

bool CheckWriterName(const std::string &name, const std::string &shown, std::string *sentence)
{
    std::wstring wide;
    if (!ExactWidePath(name, &wide)) {
        *sentence = "the name of " + shown +
                    " is not valid UTF-8, and the writer, which takes names in Unicode, would write another file; "
                    "rename it.";
        return false;
    }
    // The writer takes names shorter than MAX_PATH: natively in bytes, on Windows in characters.
#ifdef _WIN32
    const std::size_t length = wide.size();
#else
    const std::size_t length = name.size();
#endif
    if (length >= MAX_PATH) {
        *sentence = "the name of " + shown + " is " + std::to_string(length) + " characters long; the writer takes at most " +
                    std::to_string(MAX_PATH - 1) + ".";
        return false;
    }
    return true;
}

bool CheckOutput(const Options &options, std::string *sentence)
{
    const std::string &output = options.output;
    const std::string shown = output == "-" ? "standard output" : "output '" + ShownName(output) + "'";
    if (output != "-" && !CheckWriterName(output, shown, sentence))
        return false;
    if (OutputIsInput(options)) {
        *sentence = shown + " is the input itself" + (options.input == "-" ? " (the file behind standard input)" : "") +
                    (output == "-" ? "; send it elsewhere." : "; choose another name.");
        return false;
    }
    if (output == "-")
        return true;
    if (!CheckNoClobber(options, sentence))
        return false;
    if (const char *stream = StreamBehind(output)) {
        *sentence = shown + " is the file behind " + stream + "; choose another name.";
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

bool CheckNoClobber(const Options &options, std::string *sentence)
{
    if (!options.noClobber || options.output == "-")
        return true;
    const PathKind kind = KindOfPath(options.output);
    if (kind != PathKind::File && kind != PathKind::Device)
        return true; // a folder is refused as such
    *sentence = "output '" + ShownName(options.output) + "' exists, and --no-clobber never replaces it; choose another name.";
    return false;
}

bool CheckOutputIsNotLoaded(const Options &options, const WriterClient &writer, std::string *sentence)
{
    // An output that names no file yet is none of the files loaded: a new output's run asks
    // the system for nothing more.
    FileIdentity outputFile;
    if (options.output == "-" || !IdentifyFile(options.output, &outputFile))
        return true;
    const auto isOutput = [&outputFile](const std::string &path) {
        FileIdentity identity;
        return IdentifyFile(path, &identity) && identity == outputFile;
    };
    const std::string shown = "output '" + ShownName(options.output) + "'";
    const std::string module = writer.ModulePath();
    if (!module.empty() && isOutput(module)) {
        *sentence = shown + " is the writer's module in use ('" + ShownName(module) + "'); choose another name.";
        return false;
    }
    for (const std::string &loaded : LoadedFiles()) {
        if (isOutput(loaded)) {
            *sentence = shown + " is a file the tool has loaded ('" + ShownName(loaded) + "'); choose another name.";
            return false;
        }
    }
    return true;
}
