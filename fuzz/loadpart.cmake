quarn_add_fuzzer(loadpart SOURCES ${CMAKE_CURRENT_LIST_DIR}/loadpart.cpp LIBS lumdb)
