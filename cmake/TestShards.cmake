# Run at build time (cmake -P) after a test program is linked: lists its cases
# and writes the CTest file that registers the program as a few shards.
#
# One process per case made start-up, not the tests, the bulk of a run; one
# process per program would serialise it. Shards are sized by the case count,
# and gtest deals cases out round-robin, so neighbouring slow cases (a
# parameterised suite) land in different shards.
#
# Inputs: PROGRAM, NAME, OUTPUT, CASES_PER_SHARD, ENVIRONMENT (VAR=value items
# joined by '|').
foreach(var PROGRAM NAME OUTPUT CASES_PER_SHARD)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "TestShards.cmake: ${var} is not set")
  endif()
endforeach()

execute_process(
  COMMAND ${PROGRAM} --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NAME}: listing the test cases failed (${result}):\n${listing}\n${errors}")
endif()

# A case line is indented; the suite lines are not.
string(REGEX MATCHALL "\n  [^\n]+" cases "\n${listing}")
list(LENGTH cases count)
if(count EQUAL 0)
  message(FATAL_ERROR "${NAME}: the program lists no test case")
endif()
string(REPLACE "|" ";" ENVIRONMENT "${ENVIRONMENT}")
math(EXPR shards "(${count} + ${CASES_PER_SHARD} - 1) / ${CASES_PER_SHARD}")

set(content "# Made by TestShards.cmake for ${NAME}: ${count} cases in ${shards} shards.\n")
math(EXPR last "${shards} - 1")
foreach(index RANGE ${last})
  math(EXPR number "${index} + 1")
  set(test "${NAME}/shard-${number}-of-${shards}")
  set(env ${ENVIRONMENT} "GTEST_TOTAL_SHARDS=${shards}" "GTEST_SHARD_INDEX=${index}")
  string(APPEND content
    "add_test([==[${test}]==] [==[${PROGRAM}]==] --gtest_brief=1)\n"
    "set_tests_properties([==[${test}]==] PROPERTIES LABELS [==[${NAME}]==]"
    " ENVIRONMENT [==[${env}]==])\n")
endforeach()

# Rewrite only on change, so that CTest's cost data stay with unchanged names.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} previous)
  if(previous STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${content}")
