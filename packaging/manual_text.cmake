# cmake -P: writes OUTPUT with CR LF line ends, from INPUT as it is or from the manual page
# MANUAL rendered by GROFF as plain ASCII text (no bold, no underlining).
if(DEFINED MANUAL)
  execute_process(
    COMMAND ${GROFF} -man -Tascii -P-c -P-b -P-u ${MANUAL}
    OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
