# Debian's hardening for the package build: with DE103_HARDENING, the flags that dpkg-buildflags
# gives with every hardening feature on (fortified library calls, the stack protector,
# relocations made read-only and bound at load time) are added to every target. The build
# type's optimisation and debug flags stay as they are.
option(DE103_HARDENING "Build with Debian's hardening flags (needs dpkg-buildflags)" OFF)
if(DE103_HARDENING)
  find_program(DE103_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DE103_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O|g|ffile-prefix-map=)")
    set(DE103_HARDENING_${kind} ${flags})
  endforeach()
  message(STATUS "Hardening: ${DE103_HARDENING_CPPFLAGS} ${DE103_HARDENING_CXXFLAGS} "
                 "${DE103_HARDENING_LDFLAGS}")
  add_compile_options(${DE103_HARDENING_CPPFLAGS} ${DE103_HARDENING_CXXFLAGS})
  add_link_options(${DE103_HARDENING_LDFLAGS})
endif()
