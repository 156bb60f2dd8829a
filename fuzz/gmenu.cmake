# The graphic-menu file reader.
if(TARGET lummenu)
  quarn_add_fuzzer(gmenu SOURCES ${CMAKE_CURRENT_LIST_DIR}/gmenu_fuzz.cpp LIBS lummenu)
endif()
