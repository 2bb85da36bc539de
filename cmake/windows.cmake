# The libraries of the Windows programs: static builds that scripts/win-deps made from
# Debian's sources under VKMAG_WIN_PREFIX (the toolchain is cmake/mingw-w64.cmake). Each is
# an imported target of the same name as the native build's, with the libraries its
# pkg-config file lists for static linking, so the rest of the build is the same.
if(NOT EXISTS "${VKMAG_WIN_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "VKMAG_WIN_PREFIX (${VKMAG_WIN_PREFIX}) holds no Windows build of SDL2: run scripts/win-deps")
endif()
set(ENV{PKG_CONFIG_LIBDIR} "${VKMAG_WIN_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
find_package(PkgConfig REQUIRED)

function(vkmag_static_package name)
  pkg_check_modules(${name} REQUIRED ${ARGN})
  # SDL's own WinMain and the GUI subsystem are not wanted: the programs have their main and
  # a console.
  set(flags ${${name}_STATIC_LDFLAGS})
  list(REMOVE_ITEM flags -lmingw32 -lSDL2main -mwindows)
  set(cflags ${${name}_STATIC_CFLAGS_OTHER})
  list(REMOVE_ITEM cflags -Dmain=SDL_main)
  add_library(PkgConfig::${name} INTERFACE IMPORTED)
  set_target_properties(PkgConfig::${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${${name}_STATIC_INCLUDE_DIRS}"
    INTERFACE_COMPILE_OPTIONS "${cflags}"
    INTERFACE_LINK_LIBRARIES "${flags}")
endfunction()
vkmag_static_package(SDL2 sdl2)
vkmag_static_package(XMP libxmp)
vkmag_static_package(LZO lzo2)
vkmag_static_package(PNG libpng)
vkmag_static_package(FREETYPE freetype2)
vkmag_static_package(INIH inih)
vkmag_static_package(FFMPEG libavformat libavcodec libswscale libswresample libavutil)
find_package(Threads REQUIRED)

# One file each: the C and C++ runtimes and the threads are linked in, so the programs
# need no DLL but the recording module.
add_link_options(-static)
# UTF-8 everywhere: the programs' strings are UTF-8 and go to the wide-character API.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
# printf as C99 has it (%zu, %lld), as on Linux. GCC still checks a format(printf) function
# against Microsoft's printf, so the checks are the Linux build's.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
add_compile_options(-Wno-format)
# GCC 12 warns of overlapping copies inside std::string's operator+ at -O3 (its bug 105329).
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
# The programs' main is their own (SDL would rename it to start from its WinMain).
add_compile_definitions(SDL_MAIN_HANDLED)
