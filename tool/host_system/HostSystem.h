// What the tool needs of the operating system beyond the platform's COM and DirectShow
// calls: one implementation for POSIX, one for Windows, chosen by the build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

// Whether standard error is a terminal (the progress line is shown only there).
bool StderrIsTerminal();

// Switches standard output to binary bytes (raw samples go there). false on failure.
bool SetBinaryStdout();

// The folder of the running executable, with a trailing separator; empty when unknown.
std::string ExecutableDirectory();

// From the first call on, the requests to end the process that a run can answer in an orderly
// way no longer end it at once but are only recorded, so that the run can stop its graph and
// leave a complete output: natively SIGINT (Ctrl-C), SIGHUP (the terminal closed) and SIGTERM;
// on Windows the console's Ctrl-C and Ctrl-Break, its close, logoff and shutdown events.
// SIGPIPE and SIGXFSZ are ignored from then on: a closed pipe fails the write that meets it,
// and so does the file-size limit (ulimit -f), as a full disk does.
void WatchInterrupt();
// The exit status that the first recorded request calls for, as the shell reports a process
// that a signal ended (128 + the signal's number: 130 for Ctrl-C); 0 while none came.
int InterruptStatus();
// The request, as the end of a sentence: "by Ctrl-C", "by SIGTERM".
std::string InterruptText();
// The run has finished its output: a console event that waits for it may let the process end.
void InterruptAnswered();
// Natively: waits until the descriptor is ready for the poll(2) events asked (POLLIN,
// POLLOUT) or reports an error or its end (Ready), or until `watched`, a second descriptor
// when not -1, reports an error or hang-up (Watched). Interrupted as soon as a request to end
// the process has been recorded, before or while waiting: the signal handler wakes every
// thread that waits.
enum class Readiness { Ready, Watched, Interrupted };
Readiness WaitUntilReady(int descriptor, short events, int watched = -1);

// The input as the tool's own reader reads it: a descriptor, natively the system's, on
// Windows the C runtime's (in binary mode, over the wide name's file).
struct OpenedInput {
    int descriptor = -1;
    bool owned = false; // opened by its name and closed at the end; standard input stays open
    bool file = false;  // a regular file, positioned and read as a file
    // A file's first byte of the input: standard input's position when the run began (a file
    // handed over part read), 0 for a name; and its bytes from there on.
    std::int64_t start = 0;
    std::int64_t size = 0;
};
// "-" is standard input; a name is opened (natively without waiting for a named pipe's
// writer). Otherwise what stops it, with the system's text of the failure for Unreadable.
enum class InputOpening { Opened, Missing, Folder, Unreadable };
InputOpening OpenInputDescriptor(const std::string &path, OpenedInput *opened, std::string *cause);
void CloseInputDescriptor(int descriptor);
// As read(2): the count, 0 at the end, -1 with errno set (natively EINTR and EAGAIN too).
long ReadInputDescriptor(int descriptor, void *buffer, std::size_t bytes);
// As pread(2), from a file's offset (on Windows it moves the file's position there).
long ReadInputDescriptorAt(int descriptor, void *buffer, std::size_t bytes, std::int64_t offset);
// Positions a file's reading at the offset; false with errno set.
bool SeekInputDescriptor(int descriptor, std::int64_t offset);
// Waits until the input's descriptor has bytes or its end to read, as WaitUntilReady does for
// POLLIN. On Windows, with no such wait, Ready unless a request to end the process has come:
// the read that follows waits for the bytes, and a request while it waits is answered once
// they come.
Readiness WaitUntilReadable(int descriptor, int watched = -1);

// Whether a file exists at the path (of any kind).
bool PathExists(const std::string &path);

// What a path names, as far as the output cares.
enum class PathKind { Missing, File, Folder, Device };
PathKind KindOfPath(const std::string &path);

// What tells a file from every other while it exists: natively its device and inode, on
// Windows its volume and file id. A volume of 0 is one the system could not tell (Wine gives
// none for the standard handles): the file id alone decides then.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t id[2] = {};
    bool operator==(const FileIdentity &other) const
    {
        return id[0] == other.id[0] && id[1] == other.id[1] &&
               (volume == other.volume || volume == 0 || other.volume == 0);
    }
};

// The identity of the file a path names (through symbolic links); false when it names none.
bool IdentifyFile(const std::string &path, FileIdentity *identity);

// The identity of the disk file behind a standard stream (redirected from or to a file);
// false when the stream is a terminal, a pipe, a device, or closed.
enum class StandardStream { Input, Output };
bool IdentifyStandardStream(StandardStream stream, FileIdentity *identity);

// The files mapped into the process: natively those of /proc/self/maps (the program, the
// platform library, the module, libsndfile and every other library), on Windows the loader's
// modules.
std::vector<std::string> LoadedFiles();

// The name of the file a symbolic link leads to (on Windows any reparse point), through every
// link of a chain; natively whether a file has that name yet or not. Any other name as it is
// (on Windows an existing file's full path, and a link to no file as it is).
std::string LinkTarget(const std::string &path);

// A file the tool made itself under a name that nothing had: the only file a run ever renames
// over another or removes, and only while its name still names it (never a link, a device or
// another file put there since).
class OwnFile {
public:
    OwnFile() = default;
    OwnFile(const OwnFile &) = delete;
    OwnFile &operator=(const OwnFile &) = delete;

    enum class Outcome { Made, NameTaken, Failed };
    // Makes the file, empty; NameTaken when anything has the name already (on Windows a link
    // to no file yet too, which is not followed). `model`, when not
    // empty, is the existing file this one is to replace: natively the new file takes its
    // owner and its permissions (with writing for its owner, until Replace). Failed with
    // *error set to the system's text.
    Outcome Make(const std::string &path, const std::string &model, std::string *error);

    bool Made() const { return made; }
    const std::string &Path() const { return path; }
    // Removes the file, when its name still names it.
    void Remove();
    // Puts the file in the place of `target` in one step (a rename over it), with the
    // permissions `target` has (on Windows its attributes and security, by ReplaceFileW); the
    // file is then no longer the tool's. false with *error set to the system's text.
    bool Replace(const std::string &target, std::string *error);

private:
    // Whether the name still names the file made.
    bool StillOurs() const;

    std::string path;
    FileIdentity identity;
    bool made = false;
};

// The exact path of the module that holds the code at the address; empty when unknown.
std::string ModulePathOf(const void *address);

// Text (UTF-8) on standard error: on a console in the console's own wide characters, else as
// UTF-8 bytes.
void WriteStderr(const std::string &text);

// The system's text for a failure code (a Win32 error as HRESULT, or another HRESULT), as a
// phrase without a final period; the code in hexadecimal when the system has no text.
std::string SystemErrorText(HRESULT hr);

// The system's text for an errno value.
std::string ErrnoText(int error);
