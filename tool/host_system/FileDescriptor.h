// Owner of a POSIX file descriptor: the native tool's own files and pipes.
#pragma once

#include <unistd.h>

#include "owners/Owner.h"

// An open descriptor, or -1; closed when the owner goes (Reset answers whether close succeeded,
// errno saying why not).
struct FileDescriptorKind {
    using Type = int;
    static Type Empty() { return -1; }
    static bool GiveBack(Type descriptor) { return close(descriptor) == 0; }
};
using CFileDescriptor = COwner<FileDescriptorKind>;
