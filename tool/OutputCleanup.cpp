#include "OutputCleanup.h"

#include <filesystem>
#include <system_error>

#include "HostSystem.h"
#include "WidePath.h"

void RemoveOutputFile(const std::string &path)
{
    std::error_code error;
    if (path != "-" && KindOfPath(path) == PathKind::File)
        std::filesystem::remove(FileSystemPath(path), error);
}

OutputCleanup::~OutputCleanup()
{
    if (armed)
        RemoveOutputFile(options.output);
}
