# Cross build for 64-bit Windows with the MinGW-w64 toolchain:
#   cmake --preset windows && cmake --build --preset windows
# The result is a static rkconv.exe that needs no DLL beyond the system ones.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_PREFIX x86_64-w64-mingw32)
# RKCONV_MINGW_THREADS=posix takes the compilers whose C++ library has
# threads (std::mutex), which GoogleTest needs: the windows-tests preset. The
# programs are built with the default ones.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RKCONV_MINGW_THREADS)
if(RKCONV_MINGW_THREADS)
  set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc-${RKCONV_MINGW_THREADS})
  set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++-${RKCONV_MINGW_THREADS})
else()
  set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc)
  set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++)
endif()
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)

# Libraries and headers come from the MinGW-w64 sysroot only; programs run
# during the build (cmake -P) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No libgcc, libstdc++ or winpthread DLL beside the program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
