# The whole Bailey import (builders, symbol parts, trend and page links) on arbitrary display files.
if(TARGET quarn_bailey)
  quarn_add_fuzzer(bailey_import SOURCES ${CMAKE_CURRENT_LIST_DIR}/bailey_import_fuzz.cpp
                   LIBS quarn_bailey quarn_objects quarn_network quarn_geometry quarn_idents quarn_cmdproc
                        lumwin lumview lumdb lumsys)
  target_compile_definitions(fuzz_bailey_import PRIVATE QUARN_FUZZ_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
endif()
