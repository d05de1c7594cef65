# cmake -P: writes the manual page MANUAL, rendered by GROFF, to OUTPUT as plain ASCII text with
# CR LF line ends: no bold, no underlining and no other overstrike (grotty -c -b -u -o), so no
# backspace at all.
execute_process(
  COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-u -P-o ${MANUAL}
  OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
string(ASCII 8 backspace)
string(FIND "${text}" "${backspace}" overstrike)
if(NOT overstrike EQUAL -1)
  message(FATAL_ERROR "the manual's text still holds an overstrike at byte ${overstrike}")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
