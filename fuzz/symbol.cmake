quarn_add_fuzzer(symbol SOURCES ${CMAKE_CURRENT_LIST_DIR}/symbol_fuzz.cpp LIBS lumdb)
