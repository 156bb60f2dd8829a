# The Bailey display-file reader, tag database and mode file, on arbitrary bytes.
if(TARGET quarn_bailey_reader)
  quarn_add_fuzzer(bailey SOURCES ${CMAKE_CURRENT_LIST_DIR}/bailey_fuzz.cpp LIBS quarn_bailey_reader)
endif()
