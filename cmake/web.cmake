# The reader for the browser and for Node: the same vkmag_core, compiled by emscripten,
# linked with the libraries scripts/web-deps built from Debian's sources. Included by the
# top-level CMakeLists instead of the native build when the toolchain is emscripten's.
#
# The reader's waits and its main loop block as they do on the desktop; Asyncify lets them
# give the browser its turn where the host sleeps (the pass pacing, Machine::Idle).
set(VKMAG_WEB_PREFIX "" CACHE PATH "the prefix scripts/web-deps printed")
if(NOT EXISTS "${VKMAG_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "VKMAG_WEB_PREFIX (${VKMAG_WEB_PREFIX}) holds no web build of SDL2: run scripts/web-deps")
endif()

add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${VKMAG_WARNINGS}>")
# libxmp's header includes emscripten's inside its extern "C" block, where C++ templates
# cannot be declared; included first, emscripten's header is not read there again.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include emscripten.h>")
add_compile_definitions(VKMAG_VERSION="${PROJECT_VERSION}")

# Every browser and Node the page is for runs WebAssembly's SIMD and bulk memory: the
# blitters' SSE2 paths compile onto it as on the desktop, and a large copy is one instruction
# instead of a call out to the script.
add_compile_options(-msimd128 -msse2 -mbulk-memory)
add_link_options(-msimd128 -mbulk-memory)

add_library(vkmag_web_deps INTERFACE)
target_include_directories(vkmag_web_deps INTERFACE
  ${VKMAG_WEB_PREFIX}/include ${VKMAG_WEB_PREFIX}/include/SDL2)
target_link_libraries(vkmag_web_deps INTERFACE
  ${VKMAG_WEB_PREFIX}/lib/libSDL2.a ${VKMAG_WEB_PREFIX}/lib/libxmp.a
  ${VKMAG_WEB_PREFIX}/lib/liblzo2.a ${VKMAG_WEB_PREFIX}/lib/libpng16.a
  ${VKMAG_WEB_PREFIX}/lib/libz.a)

# The same sources as the desktop's core, but for those that belong to a desktop: recording
# (the desktop's codecs, loaded as a module), the settings file (a page keeps its settings
# in the browser's storage) and the page's address (a window has none). Their stand-ins in
# src/record/web/, src/files/web/ and src/host/web/ say so; the window host's page side is
# src/host/web/web_page.cpp.
file(GLOB_RECURSE VKMAG_CORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(REMOVE_ITEM VKMAG_CORE_SOURCES ${CMAKE_SOURCE_DIR}/src/app/main.cpp
  ${CMAKE_SOURCE_DIR}/src/record/media_loader.cpp
  ${CMAKE_SOURCE_DIR}/src/files/settings_file.cpp
  ${CMAKE_SOURCE_DIR}/src/files/settings_file_posix.cpp
  ${CMAKE_SOURCE_DIR}/src/host/window_platform.cpp
  ${CMAKE_SOURCE_DIR}/src/host/page_address.cpp
  ${CMAKE_SOURCE_DIR}/src/process/child_process.cpp
  ${CMAKE_SOURCE_DIR}/src/process/child_process_posix.cpp
  ${CMAKE_SOURCE_DIR}/src/host/text_raster.cpp
  # The preview's side of the toolkit: a page has no folders to watch nor programs to run.
  ${CMAKE_SOURCE_DIR}/src/files/folder_watch_posix.cpp
  ${CMAKE_SOURCE_DIR}/src/process/signalled_child_posix.cpp)
list(FILTER VKMAG_CORE_SOURCES EXCLUDE REGEX "/src/record/codecs/")
list(FILTER VKMAG_CORE_SOURCES EXCLUDE REGEX "_win\\.cpp$")
add_library(vkmag_core STATIC ${VKMAG_CORE_SOURCES})
target_include_directories(vkmag_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(vkmag_core PUBLIC vkmag_web_deps)

add_executable(vkmag src/app/main.cpp)
target_link_libraries(vkmag PRIVATE vkmag_core)
set(VKMAG_WEB_LINK
  -sASYNCIFY=1
  # The deepest wait (a song's start inside the intro inside the viewer) needs more than
  # the default room to be unwound and rewound.
  -sASYNCIFY_STACK_SIZE=131072
  -sALLOW_MEMORY_GROWTH=1
  -sMODULARIZE=1 -sEXPORT_NAME=createVkmag
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=1
  -sENVIRONMENT=web,node
  -sFORCE_FILESYSTEM=1 -lnodefs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','NODEFS','callMain']"
  -sTOTAL_STACK=1048576
  --js-library ${CMAKE_SOURCE_DIR}/src/host/web/web_page_library.js)
target_link_options(vkmag PRIVATE ${VKMAG_WEB_LINK})
set_property(TARGET vkmag APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/host/web/web_page_library.js)

# What a web server publishes, in a folder of its own (build-web/site/): the page, its script
# and style, and the reader; the build's own files (the cache, the compile commands with
# the builder's paths) stay out of it. The Node runner stays beside the build, and runs the
# reader the linker wrote there.
set(VKMAG_WEB_SITE ${CMAKE_BINARY_DIR}/site)
file(GLOB VKMAG_WEB_PAGE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.html ${CMAKE_SOURCE_DIR}/web/*.js
  ${CMAKE_SOURCE_DIR}/web/*.css)
# The start form's scaling modes come from the reader's table of them.
include(cmake/scale_modes.cmake)
set(VKMAG_SOURCE_DIR ${CMAKE_SOURCE_DIR})
vkmag_scale_mode_options(VKMAG_SCALING_OPTIONS)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/scale/scale_mode.h)
foreach(asset ${VKMAG_WEB_PAGE})
  get_filename_component(name ${asset} NAME)
  if(name STREQUAL "vkmag-node.js")
    configure_file(${asset} ${CMAKE_BINARY_DIR}/${name} COPYONLY)
  elseif(name STREQUAL "index.html")
    configure_file(${asset} ${VKMAG_WEB_SITE}/${name} @ONLY)
  else()
    configure_file(${asset} ${VKMAG_WEB_SITE}/${name} COPYONLY)
  endif()
endforeach()
add_custom_command(TARGET vkmag POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_BINARY_DIR}/vkmag.js ${CMAKE_BINARY_DIR}/vkmag.wasm
    ${VKMAG_WEB_SITE}/
  COMMENT "The reader into the site folder")
