# Fails when code outside the record store includes the engine's headers: the file engine is
# reached only through the Db facade, except by the admin tool's db commands, the benchmarks and
# the store's own tests; the engine's inner headers stay inside core/store/.
file(GLOB_RECURSE sources RELATIVE "${ROOT}"
  "${ROOT}/core/*.cpp" "${ROOT}/core/*.h" "${ROOT}/screens/*.cpp" "${ROOT}/screens/*.h"
  "${ROOT}/host/*.cpp" "${ROOT}/host/*.h" "${ROOT}/cli/*.cpp" "${ROOT}/cli/*.h"
  "${ROOT}/service/*.cpp" "${ROOT}/service/*.h" "${ROOT}/tools/*.cpp" "${ROOT}/tools/*.h"
  "${ROOT}/tests/*.cpp" "${ROOT}/tests/*.h")
set(breaches "")
foreach(source IN LISTS sources)
  if(source MATCHES "^core/store/")
    continue()
  endif()
  file(STRINGS "${ROOT}/${source}" includes
    REGEX "#include \"store/(db_file|file_io|line_reader|rewrite)\\.h\"")
  foreach(line IN LISTS includes)
    if(line MATCHES "store/db_file\\.h" AND
       (source STREQUAL "cli/db_commands.cpp" OR source MATCHES "^tests/core/store/"))
      continue()
    endif()
    list(APPEND breaches "${source}: ${line}")
  endforeach()
endforeach()
if(breaches)
  list(JOIN breaches "\n  " text)
  message(FATAL_ERROR "The record store's engine is private to core/store/:\n  ${text}")
endif()
