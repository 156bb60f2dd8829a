quarn_add_bench(bench_symbols SOURCES ${CMAKE_CURRENT_LIST_DIR}/symbols_place.cpp
  LIBS quarn_objects quarn_geometry quarn_cmdproc lumdb lumview lumsys_curves lumsys)
