# The include-rules check against a scratch tree with includes planted where they run back up:
# it must fail, name each offending line, and let the allowed ones pass.
#   cmake -DCHECK=<check_includes.cmake> -DWORK=<scratch folder> -P include_rules_test.cmake
set(tree ${WORK}/tree)
file(REMOVE_RECURSE ${tree})

# folder/file | included header | offends
set(cases
  "connection/planted.cpp|app/frmmain.h|yes"
  "catalogue/planted.h|app/application.h|yes"
  "hostnet/planted.cpp|app/frmmain.h|yes"
  "platform/planted.h|ui/controls.h|yes"
  "platform/linux/planted.cpp|sim/sim_host.h|yes"
  "wire/planted.cpp|catalogue/line_tree.h|yes"
  "backend/planted.cpp|platform/linux/curl_http.h|yes"
  "gui/planted.cpp|tests/core/model_fixture.h|yes"
  "connection/allowed.cpp|catalogue/line_tree.h|no"
  "sim/allowed.cpp|ui/controls.h|no"
  "backend/allowed.cpp|platform/linux/sqlite/sqlite_database.h|no"
  "platform/linux/pppd/allowed.cpp|platform/linux/process_group.h|no")

set(expected 0)
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 header)
  # The planted include is on line 3, behind a comment and a harmless include.
  file(WRITE ${tree}/${file} "// planted\n#include <vector>\n#include \"${header}\"\n")
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DQOR_ROOT=${tree} -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with planted includes:\n${report}")
endif()

set(failures 0)
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 header)
  list(GET fields 2 offends)
  string(FIND "${report}" "${file}:3: #include \"${header}\"" at)
  if(offends STREQUAL "yes" AND at EQUAL -1)
    message(SEND_ERROR "not named: ${file} including ${header}")
    math(EXPR failures "${failures} + 1")
  elseif(offends STREQUAL "no" AND NOT at EQUAL -1)
    message(SEND_ERROR "wrongly named: ${file} including ${header}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
string(FIND "${report}" "8 include(s) break the layering" count_at)
if(count_at EQUAL -1)
  message(SEND_ERROR "expected a count of 8 offending includes:\n${report}")
  math(EXPR failures "${failures} + 1")
endif()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) failed; the check said:\n${report}")
endif()
message(STATUS "every planted include named, every allowed one passed")
