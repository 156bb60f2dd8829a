# Stretch commands: strarea and strent.
target_sources(quarn_edit PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/stretch.h)
