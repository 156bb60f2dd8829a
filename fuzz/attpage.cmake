# The attribute-page file (attpage.def) reader.
if(TARGET quarn_ui)
  quarn_add_fuzzer(attpage SOURCES ${CMAKE_CURRENT_LIST_DIR}/attpage_fuzz.cpp LIBS quarn_ui)
endif()
