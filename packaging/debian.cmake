# The Debian package of de103, made by CPack: `cmake --build BUILD --target package`.
#
# Its dependencies come from dpkg-shlibdeps (package dpkg-dev), which reads them off the
# binary: the C runtime (the C++ runtime is linked into the program). Without dpkg-shlibdeps the
# package would declare none.
set(DE103_PACKAGE_MAINTAINER "de103 maintainers <de103@example.org>" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")

find_program(DE103_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT DE103_DPKG_SHLIBDEPS)
  message(STATUS "dpkg-shlibdeps not found (package dpkg-dev): the .deb would declare no "
                 "dependencies; install dpkg-dev before building it")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME de103)
set(CPACK_PACKAGE_VENDOR "de103")
set(CPACK_PACKAGE_CONTACT "${DE103_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert a ZORVIK comma-separated data file into a text report")
# The lines of the long description as they stand in the package (at most 79 characters).
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "de103 reads a comma-separated data file as the data provider ZORVIK"
  "delivers it, with a title line added in front, and writes a column-aligned"
  "plain-text report: a title block, a header row, every value at its column's"
  "tab stop, -- for empty values, the header repeated every 19 records, and a"
  "cleaned, wrapped, dot-led Name column."
  ""
  "It runs in a text console with a DOS-style dialogue and takes its answers"
  "from the keyboard or from a redirected standard input.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# What Debian wants beyond the install rules: the manual compressed, a copyright file, a
# changelog and lintian's overrides. They are added to the package's staging folder only, so
# that `cmake --install` stays as it is.
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in
               ${PROJECT_BINARY_DIR}/packaging/changelog.Debian @ONLY)
set(CPACK_DE103_MANDIR "${CMAKE_INSTALL_MANDIR}")
set(CPACK_DE103_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_DE103_COPYRIGHT "${CMAKE_CURRENT_LIST_DIR}/copyright")
set(CPACK_DE103_CHANGELOG "${PROJECT_BINARY_DIR}/packaging/changelog.Debian")
set(CPACK_DE103_LINTIAN_OVERRIDES "${CMAKE_CURRENT_LIST_DIR}/lintian-overrides")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/debian_files.cmake")

include(CPack)
