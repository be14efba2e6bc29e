# The x86 build's x64 peer: an x64 build of this same tree beside it, whose module and tool the
# install and the zip hold in x64/ beside x86/ (package/), and, with the suite, whose module and
# host the side-by-side registration tests use (tests/registration/). Either one of its own in
# x64-peer/, or the windows preset's build when ZELVO_X64_PEER_BUILD names it (as
# scripts/test.sh does), brought up to date. The peer builds what this build builds: the module,
# the tool when it is built, and the x64 host of the side-by-side tests when the suite is.
set(ZELVO_X64_PEER_BUILD "" CACHE PATH
    "An x64 build of this tree (preset windows) to serve as the x64 peer; empty: one is built in x64-peer/")
set(peer_targets zelvo_module)
if(ZELVO_BUILD_TOOL)
  list(APPEND peer_targets wavwriter)
endif()
if(ZELVO_BUILD_TESTS)
  list(APPEND peer_targets test_side_by_side)
endif()
if(CMAKE_GENERATOR MATCHES "Makefiles")
  set(peer_make $(MAKE)) # shares the outer make's jobs
else()
  set(peer_make ${CMAKE_COMMAND} --build .)
endif()
if(ZELVO_X64_PEER_BUILD)
  # That build, brought up to date; it must be of this same tree.
  set(peer ${ZELVO_X64_PEER_BUILD})
  add_custom_target(x64_peer ALL COMMAND ${peer_make} ${peer_targets} WORKING_DIRECTORY ${peer}
                    COMMENT "Bringing the x64 peer ${peer} up to date")
else()
  include(ExternalProject)
  set(peer ${CMAKE_BINARY_DIR}/x64-peer)
  set(peer_launchers "")
  foreach(language C CXX)
    if(CMAKE_${language}_COMPILER_LAUNCHER)
      list(APPEND peer_launchers -DCMAKE_${language}_COMPILER_LAUNCHER=${CMAKE_${language}_COMPILER_LAUNCHER})
    endif()
  endforeach()
  ExternalProject_Add(x64_peer
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${peer}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
               -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} ${peer_launchers}
               -DZELVO_BUILD_TOOL=${ZELVO_BUILD_TOOL} -DZELVO_BUILD_TESTS=${ZELVO_BUILD_TESTS} -DZELVO_BUILD_BENCH=OFF
    BUILD_COMMAND ${peer_make} ${peer_targets}
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
endif()
set_property(GLOBAL PROPERTY ZELVO_X64_PEER_DIR ${peer})
