# The palette files (.gcl) of the layer tool.
if(TARGET quarn_ui)
  quarn_add_fuzzer(palette SOURCES ${CMAKE_CURRENT_LIST_DIR}/palette_fuzz.cpp LIBS quarn_ui)
endif()
