# The modifier dialogs of the commands.
target_sources(quarn_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/moddialog.cpp ${CMAKE_CURRENT_SOURCE_DIR}/moddialog.h)
