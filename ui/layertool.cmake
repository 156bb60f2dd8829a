# The layer tool and the palette files.
target_sources(quarn_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/layertool.cpp ${CMAKE_CURRENT_SOURCE_DIR}/layertool.h)
