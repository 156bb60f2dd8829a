quarn_add_bench(bench_lumdb SOURCES ${CMAKE_CURRENT_LIST_DIR}/lumdb_files.cpp LIBS lumdb)
