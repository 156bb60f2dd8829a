# The TDC translation (conditions, statements, formats, TARGET ACTION
# scripts) on arbitrary texts.
if(TARGET quarn_tdc_import)
  quarn_add_fuzzer(tdc_translate SOURCES ${CMAKE_CURRENT_LIST_DIR}/tdc_translate_fuzz.cpp
                   LIBS quarn_tdc_import quarn_tdc quarn_objects quarn_network quarn_ui quarn_geometry quarn_idents
                        quarn_cmdproc lumtrend lumwin lumview lumdb lumsys)
endif()
