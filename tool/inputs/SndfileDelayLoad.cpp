// libsndfile as a delay-loaded library: the tool is not linked with it, and these definitions
// of the few libsndfile calls it makes load the library (with its codec libraries) at the
// first call, which is always an sf_open, an sf_open_fd, an sf_open_virtual or an sf_error,
// and forward to it. A
// run that never asks libsndfile for anything (--help, a usage error, an input the tool reads
// itself) does not pay for loading it: measured, that is about 1.4 ms of a run of a few
// milliseconds.
//
// When the library cannot be loaded, the opening calls fail with SF_ERR_SYSTEM and
// sf_error_number tells why; the calls that need an open file are never reached then.
#include <sndfile.h>

#include <dlfcn.h>

#include <string>

namespace {

constexpr const char *kLibrary = "libsndfile.so.1";

struct Library {
    void *handle = nullptr;
    std::string failure; // why it could not be loaded
};

const Library &Loaded()
{
    static const Library library = [] {
        Library loaded;
        loaded.handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!loaded.handle)
            loaded.failure = std::string("the audio library cannot be loaded (") + dlerror() + ")";
        return loaded;
    }();
    return library;
}

// The library's own definition of the call named; null when the library or the call is missing.
template <typename Function>
Function Resolve(const char *name)
{
    const Library &library = Loaded();
    return library.handle ? reinterpret_cast<Function>(dlsym(library.handle, name)) : nullptr;
}

} // namespace

extern "C" {

SNDFILE *sf_open(const char *path, int mode, SF_INFO *info)
{
    static const auto call = Resolve<decltype(&sf_open)>("sf_open");
    return call ? call(path, mode, info) : nullptr;
}

SNDFILE *sf_open_fd(int descriptor, int mode, SF_INFO *info, int closeDescriptor)
{
    static const auto call = Resolve<decltype(&sf_open_fd)>("sf_open_fd");
    return call ? call(descriptor, mode, info, closeDescriptor) : nullptr;
}

SNDFILE *sf_open_virtual(SF_VIRTUAL_IO *io, int mode, SF_INFO *info, void *user)
{
    static const auto call = Resolve<decltype(&sf_open_virtual)>("sf_open_virtual");
    return call ? call(io, mode, info, user) : nullptr;
}

int sf_error(SNDFILE *file)
{
    static const auto call = Resolve<decltype(&sf_error)>("sf_error");
    return call ? call(file) : SF_ERR_SYSTEM;
}

const char *sf_error_number(int error)
{
    static const auto call = Resolve<decltype(&sf_error_number)>("sf_error_number");
    return call ? call(error) : Loaded().failure.c_str();
}

const char *sf_strerror(SNDFILE *file)
{
    static const auto call = Resolve<decltype(&sf_strerror)>("sf_strerror");
    return call ? call(file) : Loaded().failure.c_str();
}

int sf_close(SNDFILE *file)
{
    static const auto call = Resolve<decltype(&sf_close)>("sf_close");
    return call(file);
}

int sf_command(SNDFILE *file, int command, void *data, int size)
{
    static const auto call = Resolve<decltype(&sf_command)>("sf_command");
    return call(file, command, data, size);
}

const char *sf_get_string(SNDFILE *file, int type)
{
    static const auto call = Resolve<decltype(&sf_get_string)>("sf_get_string");
    return call(file, type);
}

sf_count_t sf_seek(SNDFILE *file, sf_count_t frames, int whence)
{
    static const auto call = Resolve<decltype(&sf_seek)>("sf_seek");
    return call(file, frames, whence);
}

sf_count_t sf_read_raw(SNDFILE *file, void *buffer, sf_count_t bytes)
{
    static const auto call = Resolve<decltype(&sf_read_raw)>("sf_read_raw");
    return call(file, buffer, bytes);
}

sf_count_t sf_readf_int(SNDFILE *file, int *frames, sf_count_t count)
{
    static const auto call = Resolve<decltype(&sf_readf_int)>("sf_readf_int");
    return call(file, frames, count);
}

sf_count_t sf_readf_float(SNDFILE *file, float *frames, sf_count_t count)
{
    static const auto call = Resolve<decltype(&sf_readf_float)>("sf_readf_float");
    return call(file, frames, count);
}

sf_count_t sf_readf_double(SNDFILE *file, double *frames, sf_count_t count)
{
    static const auto call = Resolve<decltype(&sf_readf_double)>("sf_readf_double");
    return call(file, frames, count);
}

} // extern "C"
