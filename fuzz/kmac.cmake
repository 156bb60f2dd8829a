quarn_add_fuzzer(kmac SOURCES ${CMAKE_CURRENT_LIST_DIR}/kmac_fuzz.cpp LIBS quarn_macro)
