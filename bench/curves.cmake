quarn_add_bench(bench_curves SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/curves_intersect.cpp LIBS lumsys_curves)
