# The modifier cache's start-up file, over a copy of the shipped modifier files.
quarn_add_fuzzer(modcache SOURCES ${CMAKE_CURRENT_LIST_DIR}/modcache_fuzz.cpp LIBS quarn_cmdproc lumsys)
target_compile_definitions(fuzz_modcache PRIVATE QUARN_FUZZ_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
