# Replayed command files through the command loop, with the shipped menu file.
quarn_add_fuzzer(replay SOURCES ${CMAKE_CURRENT_LIST_DIR}/replay_fuzz.cpp LIBS quarn_cmdproc lumsys)
target_compile_definitions(fuzz_replay PRIVATE QUARN_FUZZ_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
