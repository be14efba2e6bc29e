/*
 * Settles which file a run writes and what becomes of it when the run ends. NameOutput drives the
 * start: for a WAV file it first asks the writer about the format, then RunOutput::Make picks or
 * creates the file, and the writer is given its name. An existing OUTPUT is held open while a
 * ".partial" file beside it takes the data, until Commit renames that file over it. The state
 * tells the destructor what to discard: the run's file while Named, only a replacement while
 * Streaming, nothing once Concluded.
 */
#include "tool/output/OutputCleanup.h"

#include "tool/output/OutputChecks.h"
#include "tool/output/RunReport.h"
#include "tool/host_system/WidePath.h"

namespace {

// The names a new file beside `target` tries in turn: "take.partial.wav", "take.partial-2.wav", ...
constexpr int kReplacementNames = 100;

// The addition goes before the extension, so that the new file keeps it: attempt 0 turns
// "a/take.wav" into "a/take.partial.wav", attempt 1 into "a/take.partial-2.wav".
std::string ReplacementName(const std::string &target, int attempt)
{
#ifdef _WIN32
    // Without a separator the search gives npos, and npos + 1 wraps to 0, the start of the name.
    const std::size_t folderEnd = target.find_last_of("\\/") + 1;
#else
    const std::size_t folderEnd = target.rfind('/') + 1;
#endif
    const std::size_t dot = target.rfind('.');
    // A dot counts only after the first character of the file's name: "a.b/take" and "a/.wav" have
    // no extension here and get ".partial" at their end.
    const std::size_t stemEnd = dot != std::string::npos && dot > folderEnd ? dot : target.size();
    return target.substr(0, stemEnd) + ".partial" + (attempt == 0 ? "" : "-" + std::to_string(attempt + 1)) +
           target.substr(stemEnd);
}

} // namespace

RunOutput::~RunOutput()
{
    if (state == State::Named || (state == State::Streaming && Replaces()))
        Discard();
}

bool RunOutput::Make(std::string *sentence)
{
    const std::string &output = options.output;
    if (output == "-") {
        writeName = output;
        return true;
    }
    // A file that came since the checks stays as well.
    if (!CheckNoClobber(options, sentence))
        return false;
    const std::string shown = "output '" + ShownName(output) + "'";
    // What the name leads to decides (a link to standard output that is a pipe is a device).
    switch (KindOfPath(output)) {
    case PathKind::Device:
        writeName = output;
        return true;
    case PathKind::Folder:
        *sentence = shown + " is a folder; name a file in it.";
        return false;
    case PathKind::File:
        return MakeReplacement(LinkTarget(output), shown, sentence);
    case PathKind::Missing:
        break;
    }
    const std::string target = LinkTarget(output);
    std::string error;
    if (!CheckWriterName(target, shown, sentence))
        return false;
    if (file.Make(target, {}, &error) != OwnFile::Outcome::Made) {
        *sentence = "cannot create " + shown + ": " + error + ".";
        return false;
    }
    writeName = target;
    return true;
}

bool RunOutput::MakeReplacement(const std::string &target, const std::string &shown, std::string *sentence)
{
    if (!CheckWriterName(target, shown, sentence))
        return false;
    // OUTPUT is held as a writer holds it: a run writing it, or writing a file to replace it,
    // is refused, and this run's end is not raced by a second one.
    hold.Attach(CreateFileW(WidePath(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!hold) {
        // Read before the sentence is built, since the calls that build it may change the thread's
        // last error.
        const DWORD error = GetLastError();
        *sentence = error == ERROR_SHARING_VIOLATION
                        ? shown + " is in use by another program; close it there, or choose another name."
                        : "cannot write " + shown + ": " + SystemErrorText(HRESULT_FROM_WIN32(error)) + ".";
        return false;
    }
    std::string error;
    for (int attempt = 0; attempt < kReplacementNames; ++attempt) {
        const std::string name = ReplacementName(target, attempt);
        const std::string shownName = "the new file '" + ShownName(name) + "' beside " + shown;
        if (!CheckWriterName(name, shownName, sentence))
            return false;
        switch (file.Make(name, target, &error)) {
        case OwnFile::Outcome::Made:
            writeName = name;
            replaced = target;
            return true;
        case OwnFile::Outcome::NameTaken:
            continue;
        case OwnFile::Outcome::Failed:
            break;
        }
        // The break in the switch leaves only the switch; this one ends the loop, so that just a
        // taken name leads to another attempt.
        break;
    }
    *sentence = "cannot create a new file beside " + shown + ", which a finished run replaces: " + error + ".";
    return false;
}

bool RunOutput::Commit(std::string *sentence)
{
    // Concluded before the rename is tried: when it fails, the destructor must leave the new file,
    // because the sentence names it as the place of the audio.
    state = State::Concluded;
    if (!Replaces())
        return true;
    hold.Reset(); // the rename takes OUTPUT's place, which the hold would keep
    std::string error;
    if (file.Replace(*replaced, &error))
        return true;
    *sentence = "cannot put the run's new file in place of " + Quoted(options.output) + ": " + error +
                "; the range's audio is kept in " + Quoted(writeName) + AsItWas() + ".";
    return false;
}

void RunOutput::Discard()
{
    state = State::Concluded;
    file.Remove();
}

std::string RunOutput::AsItWas() const
{
    // Starts with a comma and has no full stop, so callers put it at the end of their sentence and
    // close it themselves.
    return Replaces() ? ", and " + Quoted(options.output) + " is as it was" : std::string();
}

bool NameOutput(WriterClient &writer, RunOutput &output, const StreamFormat &format, const AM_MEDIA_TYPE &type,
                Console &console)
{
    const Options &options = output.RunOptions();
    const HRESULT hr = options.raw ? S_OK : writer.CheckFileFormat(type);
    if (FAILED(hr)) {
        console.Fail(ConnectionFailureText(output, writer, format, hr));
        return false;
    }
    std::string sentence;
    // The order matters: Make may create a file, so the check for loaded files has to pass first.
    if (!CheckOutputIsNotLoaded(options, writer, &sentence) || !output.Make(&sentence)) {
        console.Fail(sentence);
        return false;
    }
    // After a failure here the state is still Named, so the file that Make created goes with the
    // RunOutput. The sentence's last character, its full stop, is cut to let AsItWas follow.
    if (!writer.SetOutput(output.WriteName(), options.raw, &sentence)) {
        console.Fail(sentence.substr(0, sentence.size() - 1) + output.AsItWas() + ".");
        return false;
    }
    return true;
}
