# A wiring fault the build must refuse, checked both ways: SOURCE compiles as
# it stands, and with QUARN_FAULT defined it fails with an error that names
# the line of SOURCE marked "// the fault" and matches EXPECT. The compiler's
# output for the fault is printed, so the test log shows the message a
# developer meets.
#
#   cmake -DCOMPILER=<c++> -DFLAGS=<flags> -DSOURCE=<file> -DEXPECT=<regex> -P refused.cmake
file(READ ${SOURCE} text)
string(FIND "${text}" "// the fault" at)
if(at LESS 0)
  message(FATAL_ERROR "${SOURCE} marks no line \"// the fault\"")
endif()
string(SUBSTRING "${text}" 0 ${at} before)
string(REGEX MATCHALL "\n" breaks "${before}")
list(LENGTH breaks line)
math(EXPR line "${line} + 1")

execute_process(COMMAND ${COMPILER} ${FLAGS} ${SOURCE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${SOURCE} does not compile without its fault:\n${out}")
endif()
execute_process(COMMAND ${COMPILER} ${FLAGS} -DQUARN_FAULT ${SOURCE} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiles with its fault")
endif()
message("${out}")
if(NOT out MATCHES "${SOURCE}:${line}:")
  message(FATAL_ERROR "the error does not name ${SOURCE}:${line}")
endif()
if(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "the error does not say \"${EXPECT}\"")
endif()
