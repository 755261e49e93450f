# Runs the include check on one folder of the fixture tree and compares what it says with what
# is expected: -DCASE=clean passes; -DCASE=upward fails and names exactly the upward includes.
set(forbidden "core/shell;servers")
execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${FIXTURE} -DLIBRARY=fixture_${CASE} -DDIRS=core/${CASE}
          "-DFORBIDDEN=${forbidden}" -P ${SCRIPT}
  RESULT_VARIABLE result
  ERROR_VARIABLE output)

if(CASE STREQUAL "clean")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "a folder that includes only downward was refused:\n${output}")
  endif()
  return()
endif()

if(result EQUAL 0)
  message(FATAL_ERROR "an upward include passed the check")
endif()
foreach(expected "core/upward/quoted.h includes core/shell/page.h"
                 "core/upward/relative.cpp includes core/shell/page.h"
                 "core/upward/angled.cpp includes servers/card.h"
                 "core/upward/dot_slash.cpp includes core/shell/page.h"
                 "core/upward/double_slash.cpp includes core/shell/page.h"
                 "core/upward/dot_dot.cpp includes core/shell/page.h"
                 "core/upward/dot_slash_area.cpp includes servers/card.h")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not reported: ${expected}\n${output}")
  endif()
endforeach()
string(FIND "${output}" "fine.cpp" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "a downward include was reported:\n${output}")
endif()
