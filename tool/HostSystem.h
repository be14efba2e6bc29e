// What the tool needs of the operating system beyond the platform's COM and DirectShow
// calls: one implementation for POSIX, one for Windows, chosen by the build.
#pragma once

#include <string>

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
// SIGPIPE is ignored from then on: a closed pipe fails the write that meets it.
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

// Whether a file exists at the path (of any kind).
bool PathExists(const std::string &path);

// What a path names, as far as the output cares.
enum class PathKind { Missing, File, Folder, Device };
PathKind KindOfPath(const std::string &path);

// Whether two paths name the same existing file.
bool SameFile(const std::string &a, const std::string &b);

// The system's text of what stops a WAV header being written at the path (tried with a header's
// worth of zero bytes in a file made for the test and removed again, or on the device named),
// empty when it can be written.
std::string WriteTrialError(const std::string &path);

// The exact path of the module that holds the code at the address; empty when unknown.
std::string ModulePathOf(const void *address);

// Text (UTF-8) on standard error: on a console in the console's own wide characters, else as
// UTF-8 bytes.
void WriteStderr(const std::string &text);

// On Windows: checks that the input is a file the tool may read. false with *sentence naming
// the cause (missing, a folder, not readable) in one sentence. (Natively InputDescriptor opens
// the input and says so.)
bool CheckInputFile(const std::string &path, std::string *sentence);

// The system's text for a failure code (a Win32 error as HRESULT, or another HRESULT), as a
// phrase without a final period; the code in hexadecimal when the system has no text.
std::string SystemErrorText(HRESULT hr);

// The system's text for an errno value.
std::string ErrnoText(int error);
