# Environment values at start, the grid commands, and the hooks and commands
# of the grid, the layer tool, the soft fonts and the find panels.
target_sources(quarn_ui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/envgrid.cpp ${CMAKE_CURRENT_SOURCE_DIR}/envgrid.h
  ${CMAKE_CURRENT_SOURCE_DIR}/softfont_cmds.cpp ${CMAKE_CURRENT_SOURCE_DIR}/softfont_cmds.h)
target_link_libraries(quarn_ui PUBLIC quarn_geometry lummenu)
