if(TARGET quarn_dxf)
  quarn_add_bench(bench_dxf SOURCES ${CMAKE_CURRENT_LIST_DIR}/dxf_exchange.cpp
    LIBS quarn_dxf quarn_geometry quarn_cmdproc lumdb lumview lumsys_curves lumsys)
endif()
