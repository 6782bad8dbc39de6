# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Each program is linked statically, the C++ runtime and winpthreads included,
# so it is one .exe that runs from the game folder with nothing beside it.
# The tests built here run through Wine when it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(quav_mingw x86_64-w64-mingw32)

# The posix-threads flavour: std::thread and std::mutex, which the web
# editor's server needs, are only there with it.
find_program(CMAKE_CXX_COMPILER NAMES ${quav_mingw}-g++-posix ${quav_mingw}-g++ REQUIRED)
# C for GoogleTest's own build, which the Windows tests compile from its source.
find_program(CMAKE_C_COMPILER NAMES ${quav_mingw}-gcc-posix ${quav_mingw}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${quav_mingw}-windres REQUIRED)
set(CMAKE_FIND_ROOT_PATH /usr/${quav_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(QUAV_WINE NAMES wine64 wine)
if(QUAV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUAV_WINE})
endif()

# Boost's headers (the web editor's server) are the same for every target:
# the build machine's (Debian: libboost-dev) are used through a folder that
# holds only them, since the rest of /usr/include is Linux's.
if(EXISTS /usr/include/boost/version.hpp AND NOT Boost_INCLUDE_DIR)
  set(quav_boost_headers ${CMAKE_BINARY_DIR}/boost-headers)
  file(MAKE_DIRECTORY ${quav_boost_headers})
  if(NOT EXISTS ${quav_boost_headers}/boost)
    file(CREATE_LINK /usr/include/boost ${quav_boost_headers}/boost SYMBOLIC)
  endif()
  set(Boost_INCLUDE_DIR ${quav_boost_headers} CACHE PATH "Boost's headers")
  set(Boost_NO_BOOST_CMAKE ON CACHE BOOL "")
endif()
