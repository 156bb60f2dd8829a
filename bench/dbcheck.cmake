# The database check (verdb) on a large drawing.
quarn_add_bench(bench_dbcheck SOURCES ${CMAKE_CURRENT_LIST_DIR}/dbcheck.cpp LIBS lumdb)
