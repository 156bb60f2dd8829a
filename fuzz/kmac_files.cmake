# The macro file builtins on memory files, and the macro title line.
quarn_add_fuzzer(kmac_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/kmac_files_fuzz.cpp LIBS quarn_macro)
