# Strings, polygons and boxes (the commands themselves are in strings.cpp).
target_sources(quarn_draw PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/strings.h)
