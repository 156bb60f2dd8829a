# Data the program makes for itself at build time (the start-up picture, the
# symbol library): the built program runs headless from a start-up command
# file in a home folder of the build tree, and the outputs it must leave are
# checked, so that a run that failed fails the build.
#
#   quarn_build_time_run(<target> HOME <folder> KELDARC <text> SCRIPT <cmd file>
#                        OUTPUTS <files...> COMMENT <text> [DEPENDS <files...>]
#                        [ENV <NAME=value...>])
#
# Call it once the whole tree is read (cmake_language(DEFER ...)): the
# program target is defined after the data folders.
function(quarn_build_time_run target)
  cmake_parse_arguments(R "" "HOME;KELDARC;SCRIPT;COMMENT" "OUTPUTS;DEPENDS;ENV" ${ARGN})
  # Typed file names end at a blank.
  foreach(p IN LISTS R_SCRIPT R_OUTPUTS)
    if(p MATCHES " ")
      message(WARNING "${R_COMMENT} left out: the source or build path holds a blank.")
      return()
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${R_HOME})
  file(CONFIGURE OUTPUT ${R_HOME}/keldarc CONTENT "${R_KELDARC}")
  set(folders)
  foreach(o IN LISTS R_OUTPUTS)
    get_filename_component(f ${o} DIRECTORY)
    list(APPEND folders ${f})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  find_program(QUARN_TIMEOUT timeout)
  set(limit)
  if(QUARN_TIMEOUT)
    set(limit ${QUARN_TIMEOUT} 120)
  endif()
  add_custom_command(OUTPUT ${R_OUTPUTS}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${R_OUTPUTS} ${R_HOME}/\#asave.vzd
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folders}
    COMMAND ${CMAKE_COMMAND} -E env HOME=${R_HOME} XDG_CONFIG_HOME=${R_HOME}/config QT_QPA_PLATFORM=offscreen
            QUARN_TEST_MODE=1 QUARN_DATA=${QUARN_DATA_DIR} ASAN_OPTIONS=detect_leaks=0 ${R_ENV}
            ${limit} $<TARGET_FILE:quarn>
    COMMAND ${CMAKE_COMMAND} -E md5sum ${R_OUTPUTS}
    DEPENDS quarn ${R_SCRIPT} ${R_DEPENDS} ${R_HOME}/keldarc
    WORKING_DIRECTORY ${R_HOME}
    COMMENT "${R_COMMENT}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${R_OUTPUTS})
  add_dependencies(${target} quarn_data)
endfunction()
