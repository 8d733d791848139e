# Cross build for 64-bit Windows with Debian's mingw-w64, in its -posix
# variant, whose C++ library has std::thread for the tests. Programs run
# under wine64, so ctest runs the tests there as well, with wine's own
# messages off so that they never mix with the programs' stderr. A first
# start of wine makes its prefix, and each start after the last wineserver
# has gone takes seconds: `wineboot --init` and `wineserver -p` beforehand
# spare both (.ci/run does).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEDEBUG=-all /usr/lib/wine/wine64)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's own DLLs (libstdc++, libgcc, winpthread) are linked into the
# programs, so that they run with no DLL beside them but netmask.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
