# Move, copy, rotate, scale, mirror and isometric commands.
target_sources(quarn_edit PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/transform.h)
