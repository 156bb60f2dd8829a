# Typed coordinates and keywords of location identification.
if(TARGET quarn_idents)
  quarn_add_fuzzer(locations SOURCES ${CMAKE_CURRENT_LIST_DIR}/locations_fuzz.cpp LIBS quarn_idents quarn_cmdproc lumwin lumview lumdb lumsys)
  target_compile_definitions(fuzz_locations PRIVATE QUARN_FUZZ_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
endif()
