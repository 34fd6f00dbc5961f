# Cross build for Windows with MinGW-w64 on Linux, 32-bit or 64-bit as the
# cache variable PLOTMERE_WINDOWS_CPU says: i686 (the default, what the
# window ships as) or x86_64. The programs and their tests run under Wine
# through wine-run.sh, which picks the Wine loader and prefix that fit each
# program and gives them the Japanese code page.
set(PLOTMERE_WINDOWS_CPU i686 CACHE STRING
    "Windows target of the MinGW-w64 build: i686 (32-bit) or x86_64 (64-bit)")
set_property(CACHE PLOTMERE_WINDOWS_CPU PROPERTY STRINGS i686 x86_64)
# CMake reads this file again for each of its test projects; they must
# build for the same target.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PLOTMERE_WINDOWS_CPU)

set(CMAKE_SYSTEM_NAME Windows)
if(PLOTMERE_WINDOWS_CPU STREQUAL "i686")
  set(CMAKE_SYSTEM_PROCESSOR x86)
elseif(PLOTMERE_WINDOWS_CPU STREQUAL "x86_64")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
  message(FATAL_ERROR
    "PLOTMERE_WINDOWS_CPU is '${PLOTMERE_WINDOWS_CPU}'; use i686 or x86_64")
endif()

set(PLOTMERE_MINGW_TRIPLE ${PLOTMERE_WINDOWS_CPU}-w64-mingw32)
# The posix thread model: GoogleTest needs std::mutex, which the win32 model
# of Debian's MinGW-w64 lacks. The programs link winpthread statically, so
# no DLL comes with it.
find_program(CMAKE_C_COMPILER NAMES ${PLOTMERE_MINGW_TRIPLE}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${PLOTMERE_MINGW_TRIPLE}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${PLOTMERE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PLOTMERE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
