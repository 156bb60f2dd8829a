# Message catalogue files and the formatting of their entries.
quarn_add_fuzzer(msgcat SOURCES ${CMAKE_CURRENT_LIST_DIR}/msgcat_fuzz.cpp LIBS lumsys)
