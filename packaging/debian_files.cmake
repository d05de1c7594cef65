# Run by CPack in the package's staging folder, after the install rules and before the .deb is
# made: compresses the manual as Debian wants (gzip -9n: best, and no name or time stamp, so
# that the same sources give the same package), takes the compilers' notes (.comment) out of the
# stripped program as Debian's own tools do, and adds the copyright file, the changelog and
# lintian's overrides.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

function(gzip_file path)
  execute_process(COMMAND gzip -9nf "${path}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip -9n ${path} failed")
  endif()
endfunction()

gzip_file("${root}/${CPACK_DE103_MANDIR}/man1/de103.1")

execute_process(COMMAND "${CPACK_DE103_OBJCOPY}" --remove-section=.comment "${root}/bin/de103"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objcopy --remove-section=.comment failed")
endif()

set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")
configure_file("${CPACK_DE103_COPYRIGHT}" "${doc}/copyright" COPYONLY)
configure_file("${CPACK_DE103_CHANGELOG}" "${doc}/changelog.Debian" COPYONLY)
gzip_file("${doc}/changelog.Debian")
set(overrides "${root}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
configure_file("${CPACK_DE103_LINTIAN_OVERRIDES}" "${overrides}/${CPACK_PACKAGE_NAME}" COPYONLY)
file(CHMOD "${doc}/copyright" "${doc}/changelog.Debian.gz" "${overrides}/${CPACK_PACKAGE_NAME}"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
