# Entity constructors, regeneration of the basic entity types and the shared
# command routines.
target_sources(quarn_geometry PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/construct_records.h
  ${CMAKE_CURRENT_LIST_DIR}/construct.h
  ${CMAKE_CURRENT_LIST_DIR}/construct.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmdshared.h
  ${CMAKE_CURRENT_LIST_DIR}/cmdshared.cpp
  ${CMAKE_CURRENT_LIST_DIR}/regen.h
  ${CMAKE_CURRENT_LIST_DIR}/regen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/regen_symbol.cpp
  ${CMAKE_CURRENT_LIST_DIR}/regen_net.cpp
  ${CMAKE_CURRENT_LIST_DIR}/regen_dimension.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dimension.h
  ${CMAKE_CURRENT_LIST_DIR}/dimension.cpp)
target_link_libraries(quarn_geometry PUBLIC quarn_cmdproc lumview lumsys_curves)
