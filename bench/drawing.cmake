# The large benchmark drawing and the whole-process timings that open it.
add_executable(bench_make_drawing ${CMAKE_CURRENT_LIST_DIR}/big_drawing.cpp)
target_link_libraries(bench_make_drawing PRIVATE quarn_geometry quarn_cmdproc lumdb lumsys)
target_include_directories(bench_make_drawing PRIVATE ${CMAKE_SOURCE_DIR})
