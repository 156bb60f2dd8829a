quarn_add_bench(bench_dimensions SOURCES ${CMAKE_CURRENT_LIST_DIR}/dimensions_regen.cpp
  LIBS quarn_geometry quarn_cmdproc lumdb lumview lumsys_curves lumsys)
