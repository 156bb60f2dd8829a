quarn_add_bench(bench_regen SOURCES ${CMAKE_CURRENT_LIST_DIR}/regen_mixed.cpp
  LIBS quarn_geometry quarn_cmdproc lumdb lumview lumsys_curves lumsys)
