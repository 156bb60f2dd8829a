# The find panels of the side menu.
target_sources(quarn_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/findpanels.cpp ${CMAKE_CURRENT_SOURCE_DIR}/findpanels.h)
target_link_libraries(quarn_ui PUBLIC quarn_geometry)
