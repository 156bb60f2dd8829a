quarn_add_bench(bench_macro SOURCES ${CMAKE_CURRENT_LIST_DIR}/macro_loop.cpp LIBS quarn_macro)
