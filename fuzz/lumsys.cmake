quarn_add_fuzzer(lumsys_text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lumsys_text.cpp LIBS lumsys)
