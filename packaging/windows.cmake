# The Windows package, made by CPack: de103-VERSION-win64.zip, holding a folder of the same name
# with de103.exe, README.txt (windows_readme.txt.in: the Windows user's guide) and the manual
# de103.txt (this build's page, which describes Windows), both plain ASCII text with CR LF line
# ends, as Notepad shows them.
find_program(DE103_GROFF groff REQUIRED)
set(DE103_MANUAL_TEXT ${PROJECT_BINARY_DIR}/doc/de103.txt)
set(DE103_README_TEXT ${PROJECT_BINARY_DIR}/doc/README.txt)
add_custom_command(
  OUTPUT ${DE103_MANUAL_TEXT}
  COMMAND ${CMAKE_COMMAND} -DGROFF=${DE103_GROFF} -DMANUAL=${PROJECT_BINARY_DIR}/doc/de103.1
          -DOUTPUT=${DE103_MANUAL_TEXT} -P ${CMAKE_CURRENT_LIST_DIR}/manual_text.cmake
  DEPENDS ${PROJECT_BINARY_DIR}/doc/de103.1 ${CMAKE_CURRENT_LIST_DIR}/manual_text.cmake
  COMMENT "The manual as plain text")
configure_file(${CMAKE_CURRENT_LIST_DIR}/windows_readme.txt.in ${DE103_README_TEXT} @ONLY
               NEWLINE_STYLE CRLF)
add_custom_target(de103_texts ALL DEPENDS ${DE103_MANUAL_TEXT})

install(TARGETS de103 RUNTIME DESTINATION .)
install(FILES ${DE103_README_TEXT} ${DE103_MANUAL_TEXT} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME de103)
set(CPACK_PACKAGE_VENDOR "de103")
set(CPACK_PACKAGE_FILE_NAME de103-${PROJECT_VERSION}-win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
