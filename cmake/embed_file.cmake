# cmake -DINPUT=... -DOUTPUT=... -P embed_file.cmake
file(READ ${INPUT} hex HEX)
if(hex MATCHES "^(..)*00")
  message(FATAL_ERROR "${INPUT} holds a NUL byte")
endif()
string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "${bytes}\n")
