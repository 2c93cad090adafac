# Writes the bash completion of vornalt-cli from the program's own --help, so
# that every option it lists is completed and no other.
# Usage: cmake -DPROGRAM=vornalt-cli -DTEMPLATE=vornalt-cli.bash.in
#              -DOUTPUT=vornalt-cli.bash -P make_completion.cmake
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${status}")
endif()

# One list item per line: a ';' in the text would split a line.
string(REPLACE ";" "," help "${help}")
string(REPLACE "\n" ";" lines "${help}")

# Option lines: "  -m, --mask MASK  ..." or "      --color=WHEN  ...".
set(options "")
set(value_cases "")
foreach(line IN LISTS lines)
  if(line MATCHES "^  (-[A-Za-z0-9]), (--[a-z][a-z-]*)([ =]([A-Z]+))?")
    set(names "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}")
    list(APPEND options ${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  elseif(line MATCHES "^      (--[a-z][a-z-]*)([ =]([A-Z]+))?")
    set(names "${CMAKE_MATCH_1}")
    list(APPEND options ${CMAKE_MATCH_1})
  else()
    continue()
  endif()
  if(line MATCHES "^ +(-[A-Za-z0-9], )?--[a-z-]+[ =]([A-Z]+)")
    string(APPEND value_cases
           "    ${names})\n      _vornalt_cli_value ${CMAKE_MATCH_2} \"$cur\"\n      return\n      ;;\n")
  endif()
endforeach()
if(NOT options)
  message(FATAL_ERROR "no options found in the --help of ${PROGRAM}")
endif()

list(JOIN options " " OPTIONS)
set(VALUE_CASES "${value_cases}")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
