quarn_add_bench(bench_network SOURCES ${CMAKE_CURRENT_LIST_DIR}/network_report.cpp
  LIBS quarn_network quarn_objects quarn_geometry quarn_cmdproc lumdb lumview lumsys_curves lumsys)
