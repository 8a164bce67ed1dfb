# Cross-builds for 64-bit Windows with Debian's mingw-w64, the posix threads variant (Qt 6 needs
# std::thread). Give the Qt for Windows with -DQT_WINDOWS_PREFIX=...; scripts/build-windows.sh does.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(TARVIK_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${TARVIK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVIK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${TARVIK_MINGW_PREFIX}-windres)
set(CMAKE_AR           ${TARVIK_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       ${TARVIK_MINGW_PREFIX}-ranlib CACHE FILEPATH "")

# try_compile projects see only the cache; pass the Qt folder on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QT_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${TARVIK_MINGW_PREFIX} ${QT_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
