quarn_add_fuzzer(anirecord SOURCES ${CMAKE_CURRENT_LIST_DIR}/anirecord_fuzz.cpp LIBS lumtrend lumdb)
