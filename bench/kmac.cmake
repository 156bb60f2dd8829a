# The macro workloads of bench/kmac/, run in-process; bench/kmac/run.sh sets
# them beside the same work in Lua and Python.
quarn_add_bench(bench_kmac_workloads SOURCES ${CMAKE_CURRENT_LIST_DIR}/kmac_workloads.cpp LIBS quarn_macro)
target_compile_definitions(bench_kmac_workloads PRIVATE KMAC_WORKLOADS_DIR="${CMAKE_CURRENT_LIST_DIR}/kmac")
