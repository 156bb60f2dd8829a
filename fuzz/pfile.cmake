# The menu-file reader over the parameter-file reader, on arbitrary bytes.
quarn_add_fuzzer(pfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/pfile_fuzz.cpp LIBS quarn_cmdproc lumsys)
