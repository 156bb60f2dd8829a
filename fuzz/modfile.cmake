# The modifier-file reader and the modifier cache, on arbitrary bytes.
quarn_add_fuzzer(modfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/modfile_fuzz.cpp LIBS quarn_cmdproc lumsys)
