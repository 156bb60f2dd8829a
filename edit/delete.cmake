# Delete, blank, clip and hide commands. The symbol display switch keeps the
# drawing's part-status word, which the display routines own.
target_sources(quarn_edit PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/delete.h)
target_link_libraries(quarn_edit PUBLIC quarn_ui)
