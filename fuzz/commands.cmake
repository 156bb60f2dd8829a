# The real command handlers, fed typed input through the runner.
if(TARGET quarn_draw AND TARGET quarn_edit)
  quarn_add_fuzzer(commands SOURCES ${CMAKE_CURRENT_LIST_DIR}/commands_fuzz.cpp
                   LIBS quarn_draw quarn_edit quarn_objects quarn_network quarn_geometry quarn_idents quarn_cmdproc
                        lumwin lumview lumdb lumsys)
  target_compile_definitions(fuzz_commands PRIVATE QUARN_FUZZ_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
endif()
