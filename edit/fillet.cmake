# Fillet and chamfer commands; the fillet circle comes from the drawing commands.
target_sources(quarn_edit PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fillet.h)
target_link_libraries(quarn_edit PUBLIC quarn_draw)
