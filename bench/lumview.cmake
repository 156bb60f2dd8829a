if(QUARN_GUI)
  quarn_add_bench(bench_lumview SOURCES ${CMAKE_CURRENT_LIST_DIR}/lumview_bench.cpp LIBS lumview_qt)
endif()
