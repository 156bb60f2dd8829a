# The attribute pages (read from attpage.def of the data folder) and the
# text-edit dialog.
target_sources(quarn_ui PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/attpage.cpp ${CMAKE_CURRENT_SOURCE_DIR}/attpage.h
  ${CMAKE_CURRENT_SOURCE_DIR}/textedit.cpp ${CMAKE_CURRENT_SOURCE_DIR}/textedit.h)
