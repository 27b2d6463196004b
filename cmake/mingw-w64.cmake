# Cross build of zirp.exe for 64-bit Windows with Debian's mingw-w64
# (package g++-mingw-w64-x86-64, or mingw-w64 for all of it):
#   cmake -S . -B windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake && cmake --build windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZIRP_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${ZIRP_MINGW_PREFIX}-g++-posix ${ZIRP_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ZIRP_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZIRP_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Lets a build run what it made, should it ever need to.
find_program(ZIRP_WINE NAMES wine)
if(ZIRP_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZIRP_WINE})
endif()
