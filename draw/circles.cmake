# Circles, arcs and construction points (the commands are in circles.cpp).
target_sources(quarn_draw PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/circles.h)
