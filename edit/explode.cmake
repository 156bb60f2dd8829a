target_sources(quarn_edit PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/explode.h)
