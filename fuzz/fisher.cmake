# The Fisher record reader (pictures and conditional-colour files) on arbitrary bytes.
quarn_add_fuzzer(fisher SOURCES ${CMAKE_CURRENT_LIST_DIR}/fisher_fuzz.cpp LIBS quarn_fisher_reader)
