/*
 * Names the output and removes it again if the run fails early; the destructor deletes only while
 * armed, between NameOutput's success and Keep.
 */
#include "OutputCleanup.h"

#include <filesystem>
#include <system_error>

#include "HostSystem.h"
#include "RunReport.h"
#include "WidePath.h"

void RemoveOutputFile(const std::string &path)
{
    // The error_code overload reports failure without throwing, which matters because a destructor
    // calls this.
    std::error_code error;
    if (path != "-" && KindOfPath(path) == PathKind::File)
        std::filesystem::remove(FileSystemPath(path), error);
}

OutputCleanup::~OutputCleanup()
{
    if (armed)
        RemoveOutputFile(options.output);
}

bool NameOutput(WriterClient &writer, const Options &options, const StreamFormat &format, const AM_MEDIA_TYPE &type,
                OutputCleanup &cleanup, Console &console)
{
    const HRESULT hr = options.raw ? S_OK : writer.CheckFileFormat(type);
    if (FAILED(hr)) {
        console.Fail(ConnectionFailureText(options, format, hr));
        return false;
    }
    std::string sentence;
    if (!writer.SetOutput(options.output, options.raw, &sentence)) {
        console.Fail(sentence);
        return false;
    }
    // Armed only after SetOutput succeeds, so a refused format leaves an earlier file of that name
    // alone.
    cleanup.Arm();
    return true;
}
