# The toolbar file toolbar.dat and its token splitter.
quarn_add_fuzzer(toolbar SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolbar_fuzz.cpp LIBS quarn_ui_core)
