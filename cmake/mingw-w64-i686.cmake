# Cross build of the Windows module for x86 (32-bit) hosts: the same toolchain setup as
# cmake/mingw-w64.cmake with the i686 compiler. Its programs run under Wine's 32-bit loader.
set(ZELVO_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
