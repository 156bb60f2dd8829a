# Fails when docs/commands.md differs from what the generator makes of data/vn.
execute_process(COMMAND ${GEN} ${VN} OUTPUT_VARIABLE generated RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gen_commands_doc failed on ${VN}")
endif()
file(READ ${DOC} committed)
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "docs/commands.md is not current: regenerate it with gen_commands_doc data/vn > docs/commands.md")
endif()
