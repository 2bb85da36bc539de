# `make deb`: the install tree as a Debian package. The version is the project's; the
# dependencies are what dpkg-shlibdeps finds the programs linked against.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vkmag)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "vkmag developers <developers@vkmag.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader and toolkit for illustrated VK magazines")
# CPack adds the summary as the synopsis and indents these lines itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "vkmag reads VK magazines: illustrated electronic magazines with background
music, first made for a DOS reader, exactly as that reader showed them, in a
resizable window with sharp scaling, fullscreen and sound.

vkmag-tool packs, checks and exports magazines and builds their pictures,
fonts and documents. A sample magazine is included.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VKMAG_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
