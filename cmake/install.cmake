# `cmake --install build --prefix P` lays out a desktop program under P and nowhere else
# (DESTDIR is honoured by CMake itself); `make deb` packages the same tree.
include(GNUInstallDirs)

# Windows: one folder, as a Windows program is unpacked or installed: the programs and the
# recording module at its top, the sample in sampler\. scripts/win-build adds the sample and
# the documents as HTML, and makes the zip and the installer from it.
if(WIN32)
  install(TARGETS vkmag vkmag-tool RUNTIME DESTINATION .)
  install(TARGETS vkmag_media LIBRARY DESTINATION .)
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/app/magazine_path.cpp APPEND PROPERTY
               COMPILE_DEFINITIONS VKMAG_SAMPLE_FROM_BIN="sampler")
  return()
endif()

install(TARGETS vkmag vkmag-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The recording module, a private library of the reader's: in the build it sits beside the
# program; installed, in LIBDIR/vkmag, found from the program's own folder.
set(VKMAG_MEDIA_DIR ${CMAKE_INSTALL_LIBDIR}/vkmag)
install(TARGETS vkmag_media LIBRARY DESTINATION ${VKMAG_MEDIA_DIR})
file(RELATIVE_PATH VKMAG_MEDIA_FROM_BIN ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${VKMAG_MEDIA_DIR})
target_compile_definitions(vkmag_core PRIVATE VKMAG_MEDIA_FROM_BIN="${VKMAG_MEDIA_FROM_BIN}")

# The reader looks for the installed sample beside its own program, so the tree works from
# whatever prefix it was installed or unpacked into.
set(VKMAG_SAMPLE_DIR ${CMAKE_INSTALL_DATADIR}/vkmag/sampler)
file(RELATIVE_PATH VKMAG_SAMPLE_FROM_BIN ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${VKMAG_SAMPLE_DIR})
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/app/magazine_path.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS VKMAG_SAMPLE_FROM_BIN="${VKMAG_SAMPLE_FROM_BIN}")

if(TARGET magazine)
  install(FILES ${CMAKE_BINARY_DIR}/magazine/vk_nerol.dat DESTINATION ${VKMAG_SAMPLE_DIR})
endif()

# The documentation the toolkit's messages and the `new` template point to.
install(FILES README.md docs/DEVIATIONS.md docs/markup.md docs/making-a-magazine.md
              docs/screen-map.png DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_subdirectory(desktop)
include(cmake/package.cmake)
