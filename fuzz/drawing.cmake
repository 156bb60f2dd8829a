# The contents of a drawing after its container checks, and its XML export.
if(TARGET quarn_filecmd AND TARGET quarn_geometry)
  quarn_add_fuzzer(drawing SOURCES ${CMAKE_CURRENT_LIST_DIR}/drawing_fuzz.cpp
                   LIBS quarn_filecmd quarn_geometry quarn_ui quarn_cmdproc lumdb lumview lumwin lumsys Qt6::Core)
  target_compile_definitions(fuzz_drawing PRIVATE QUARN_FUZZ_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
endif()
# The seed writer of the drawing harnesses (run by hand; not a harness).
if(TARGET fuzz_drawing AND TARGET quarn_draw)
  add_executable(gen_drawing_seeds ${CMAKE_CURRENT_LIST_DIR}/gen_drawing_seeds.cpp)
  target_link_libraries(gen_drawing_seeds PRIVATE quarn_filecmd quarn_draw quarn_geometry quarn_ui quarn_idents
                        quarn_cmdproc lumdb lumview lumwin lumsys)
  target_compile_definitions(gen_drawing_seeds PRIVATE QUARN_FUZZ_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
endif()
