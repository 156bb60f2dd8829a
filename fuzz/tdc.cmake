quarn_add_fuzzer(tdc SOURCES ${CMAKE_CURRENT_LIST_DIR}/tdc_fuzz.cpp LIBS quarn_tdc lumsys)
