# The value pickers, and the pictures they show: the hard-font and weight
# icons, the row icons of the modifier dialogs and the textures, drawn at
# build time into the data folder's images and texture folders.
target_sources(quarn_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/pickers.cpp ${CMAKE_CURRENT_SOURCE_DIR}/pickers.h)

add_executable(gen_pickers ${CMAKE_CURRENT_SOURCE_DIR}/../tools/gen_pickers.cpp)
target_link_libraries(gen_pickers PRIVATE Qt6::Gui)
set_target_properties(gen_pickers PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
add_custom_command(OUTPUT ${QUARN_DATA_DIR}/images/pickers.stamp
  COMMAND gen_pickers ${QUARN_DATA_DIR}/images ${QUARN_DATA_DIR}/texture
  COMMAND ${CMAKE_COMMAND} -E touch ${QUARN_DATA_DIR}/images/pickers.stamp
  DEPENDS gen_pickers
  COMMENT "Drawing the picker pictures")
add_custom_target(quarn_picker_pictures ALL DEPENDS ${QUARN_DATA_DIR}/images/pickers.stamp)
add_dependencies(quarn_ui quarn_picker_pictures)
