# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the POSIX-thread
# flavour, for std::thread and std::mutex). The third-party libraries are
# cross-built by scripts/setup-windows.sh into one prefix:
# $KESTREL_WINDOWS_PREFIX, by default .deps/windows beside this folder.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(DEFINED ENV{KESTREL_WINDOWS_PREFIX})
  set(KESTREL_WINDOWS_PREFIX "$ENV{KESTREL_WINDOWS_PREFIX}")
else()
  get_filename_component(KESTREL_WINDOWS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../.deps/windows" ABSOLUTE)
endif()

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${KESTREL_WINDOWS_PREFIX}")
set(CMAKE_PREFIX_PATH "${KESTREL_WINDOWS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Executables carry the C++ runtime and the thread library inside, so that
# they run from any folder without mingw's DLLs beside them.
# CMake ends the libraries of a link with -Bdynamic, which would take the
# runtime's DLLs again: they are named once more, statically, at the end.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CXX_STANDARD_LIBRARIES "-Wl,-Bstatic -lstdc++ -lwinpthread -Wl,-Bdynamic" CACHE STRING "" FORCE)

# Test programs run under Wine (scripts/wine-run.sh); GoogleTest's tests
# are listed after each build of a test program, in the build's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh")
