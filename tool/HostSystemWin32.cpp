/*
 * Answers the same questions through the Win32 API and the C runtime: console interrupts, the
 * program's folder, whether an input can be read, and error texts. WatchInterrupt registers the
 * handler whose flag Interrupted reads, so it has to be called first. CheckInputFile wraps its
 * Win32 errors as HRESULTs and lets SystemErrorText word them.
 */
#include "HostSystem.h"

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// Windows runs the console handler on a thread of its own, hence the atomic.
std::atomic<bool> interrupted{false};

BOOL WINAPI OnConsoleControl(DWORD event)
{
    // FALSE passes other events, such as closing the console, on to the next handler; TRUE below
    // keeps Ctrl-C from ending the process.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    interrupted = true;
    return TRUE;
}

} // namespace

void WatchInterrupt() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool Interrupted() { return interrupted; }

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

// In text mode the runtime would write each 0x0A byte as 0x0D 0x0A and so damage binary output.
bool SetBinaryStdout() { return _setmode(_fileno(stdout), _O_BINARY) != -1; }

std::string ExecutableDirectory()
{
    char path[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH + 1);
    // A path that does not fit is cut and reported with the full buffer size, MAX_PATH + 1, so
    // that length means failure too.
    if (length == 0 || length > MAX_PATH)
        return {};
    const std::string executable(path, length);
    return executable.substr(0, executable.find_last_of("\\/") + 1);
}

bool PathExists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool CheckInputFile(const std::string &path, std::string *sentence)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Fetched before any other call can replace the thread's last error.
        const DWORD error = GetLastError();
        *sentence = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                        ? "input '" + path + "' does not exist."
                        : "cannot read input '" + path + "': " + SystemErrorText(HRESULT_FROM_WIN32(error)) + ".";
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        *sentence = "input '" + path + "' is a folder, not a file.";
        return false;
    }
    // Attributes can be readable where the contents are not, so a trial open decides. The share
    // flags admit a file that another program holds open for writing, if that program shares
    // reading.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *sentence = "cannot read input '" + path + "': " + SystemErrorText(HRESULT_FROM_WIN32(GetLastError())) + ".";
        return false;
    }
    CloseHandle(file);
    return true;
}

std::string SystemErrorText(HRESULT hr)
{
    char *buffer = nullptr;
    // The system allocates the buffer, which LocalFree has to release. Inserts are ignored because
    // no arguments are passed, so a "%1" stays in the text.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(hr), 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer) {
        text.assign(buffer, length);
        // The system's texts end in a period and a line break; the caller ends the sentence.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
            text.pop_back();
    }
    if (buffer)
        LocalFree(buffer);
    // Reached for a code without a system text, and also when trimming left nothing.
    if (text.empty()) {
        char code[32];
        std::snprintf(code, sizeof code, "error 0x%08X", static_cast<unsigned>(hr));
        text = code;
    }
    return text;
}

std::string ErrnoText(int error) { return std::strerror(error); }
