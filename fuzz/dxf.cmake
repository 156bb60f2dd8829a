# The DXF reader on arbitrary files, importing into a drawing.
if(TARGET quarn_dxf)
  quarn_add_fuzzer(dxf SOURCES ${CMAKE_CURRENT_LIST_DIR}/dxf_fuzz.cpp
                   LIBS quarn_dxf quarn_geometry quarn_idents quarn_cmdproc lumwin lumview lumdb lumsys)
  target_compile_definitions(fuzz_dxf PRIVATE QUARN_FUZZ_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
endif()
