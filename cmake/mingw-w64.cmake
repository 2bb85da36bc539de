# The cross toolchain for 64-bit Windows: Debian's MinGW-w64 with the posix thread model
# (std::thread and std::mutex need it). VKMAG_WIN_PREFIX is where scripts/win-deps put the
# libraries; only it and the toolchain's own root are searched for libraries and headers.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VKMAG_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VKMAG_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VKMAG_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VKMAG_MINGW}-windres)
set(CMAKE_AR ${VKMAG_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VKMAG_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")
if(NOT VKMAG_WIN_PREFIX AND DEFINED ENV{VKMAG_WIN_PREFIX})
  set(VKMAG_WIN_PREFIX $ENV{VKMAG_WIN_PREFIX})
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VKMAG_WIN_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${VKMAG_MINGW} ${VKMAG_WIN_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs the build runs are run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
