# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads, for std::thread).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DPUFFOTRON_DEPS_DIR=<prefix> ...
#
# PUFFOTRON_DEPS_DIR is the prefix holding the static MinGW builds of libjpeg, libpng and
# GoogleTest that scripts/build-windows.sh makes from Debian's source packages (leave it unset
# while building those libraries themselves). Debian's JUCE takes jpeg, png and zlib from the
# system instead of its own copies, and its Windows module declarations don't name them, so they
# are linked into every program and library here.
# Everything links statically: the deliverables need nothing but Windows' own DLLs.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER /usr/bin/${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER /usr/bin/${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER /usr/bin/${mingw_triple}-windres)

# Try-compile projects re-read this file; hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PUFFOTRON_DEPS_DIR)

# Libraries and headers only from the MinGW tree (and our prefix); CMake packages from the host
# tree too, because Debian's JUCE package lives there and works unchanged for Windows.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
if(PUFFOTRON_DEPS_DIR)
    list(APPEND CMAKE_FIND_ROOT_PATH "${PUFFOTRON_DEPS_DIR}")
endif()
# Debian's JUCE package sits in the host's multiarch folder, which a Windows target doesn't search.
list(APPEND CMAKE_PREFIX_PATH /usr/lib/x86_64-linux-gnu/cmake)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# Static archives only: libz.dll.a would drag in zlib1.dll.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

set(static_runtime "-static-libgcc -static-libstdc++ -static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${static_runtime}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${static_runtime}")
# Release binaries without symbol tables: half the size.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT -s)
set(CMAKE_SHARED_LINKER_FLAGS_RELEASE_INIT -s)
set(CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT -s)

if(PUFFOTRON_DEPS_DIR)
    set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES "${PUFFOTRON_DEPS_DIR}/include")
    set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "${PUFFOTRON_DEPS_DIR}/include")
    # This replaces CMake's default list for Windows-GNU, so that list follows ours.
    set(CMAKE_CXX_STANDARD_LIBRARIES "-L${PUFFOTRON_DEPS_DIR}/lib -lpng16 -ljpeg -lz \
-lkernel32 -luser32 -lgdi32 -lwinspool -lshell32 -lole32 -loleaut32 -luuid -lcomdlg32 -ladvapi32")
endif()
