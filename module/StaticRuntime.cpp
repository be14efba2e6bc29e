// The module carries its own copy of the C++ runtime (linked statically: every Windows image,
// and natively the builds without sanitizers). That runtime sets aside an emergency pool for
// exceptions (about 70 KiB of the heap) when the module loads and never frees it by itself, so
// every unload of the module left one pool behind in the host's heap. Its own release of the
// pool, __gnu_cxx::__freeres (there for memory checkers), runs when the module unloads,
// once nothing of the module runs any more.
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace {

struct RuntimeRelease {
    RuntimeRelease() = default;
    ~RuntimeRelease() { __gnu_cxx::__freeres(); }
    RuntimeRelease(const RuntimeRelease &) = delete;
    RuntimeRelease &operator=(const RuntimeRelease &) = delete;
};

const RuntimeRelease release;

}  // namespace
