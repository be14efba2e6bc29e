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

// From the first call on, an interrupt from the terminal (Ctrl-C) no longer ends the process
// at once but is only recorded, so that the run can stop its graph and leave a complete output.
void WatchInterrupt();
bool Interrupted();

// Whether a file exists at the path (of any kind).
bool PathExists(const std::string &path);

// Checks that the input is a file the tool may read. false with *sentence naming the cause
// (missing, a folder, not readable) in one sentence.
bool CheckInputFile(const std::string &path, std::string *sentence);

// The system's text for a failure code (a Win32 error as HRESULT, or another HRESULT), as a
// phrase without a final period; the code in hexadecimal when the system has no text.
std::string SystemErrorText(HRESULT hr);

// The system's text for an errno value.
std::string ErrnoText(int error);
