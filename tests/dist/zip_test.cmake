# The Windows zip as `make dist` makes it: cpack over the build's CPack configuration,
# into a folder of this test's own. The zip must hold exactly the nine files below, in
# one top folder named after the package, the texts byte for byte as in the source
# (CR LF kept) and the programs as Windows executables.
#   cmake -DCPACK=... -DCPACK_CONFIG=.../CPackConfig.cmake -DSOURCE_DIR=...
#         -DPACKAGE=brindlow-<version>-win32 -DWORK=<empty folder> -P zip_test.cmake
foreach(name CPACK CPACK_CONFIG SOURCE_DIR PACKAGE WORK)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "zip_test.cmake needs -D${name}=...")
  endif()
endforeach()

# Each shipped text and where it comes from.
set(texts
  README.txt tools/dist/README.txt
  LICENSE.txt LICENSE.txt
  CHANGES.txt tools/dist/CHANGES.txt
  THIRD-PARTY-NOTICES.txt tools/dist/THIRD-PARTY-NOTICES.txt
  default_config.dat tools/dist/default_config.dat)
set(programs brindlow.dll brindlow-replay.exe brindlow-check.exe brindlow-store.exe)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/unpacked)
execute_process(COMMAND ${CPACK} -G ZIP --config ${CPACK_CONFIG} -B ${WORK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
set(zip ${WORK}/${PACKAGE}.zip)
if(NOT rc EQUAL 0 OR NOT EXISTS ${zip})
  message(FATAL_ERROR "cpack did not make ${zip} (exit ${rc}):\n${out}")
endif()

set(expected ${programs})
set(pairs ${texts})
while(pairs)
  list(POP_FRONT pairs packed source)
  list(APPEND expected ${packed})
endwhile()
list(TRANSFORM expected PREPEND ${PACKAGE}/)
list(SORT expected)

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip}
  RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot list ${zip}: ${err}")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "/$")  # folder entries, if the packer writes any
list(SORT entries)
if(NOT entries STREQUAL expected)
  string(REPLACE ";" "\n  " got "${entries}")
  string(REPLACE ";" "\n  " want "${expected}")
  message(FATAL_ERROR "${zip} holds\n  ${got}\nbut should hold exactly\n  ${want}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip}
  WORKING_DIRECTORY ${WORK}/unpacked RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${zip}: ${err}")
endif()
set(faults "")
set(pairs ${texts})
while(pairs)
  list(POP_FRONT pairs packed source)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
    ${WORK}/unpacked/${PACKAGE}/${packed} ${SOURCE_DIR}/${source} RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    string(APPEND faults "  ${packed} is not byte for byte ${source}\n")
  endif()
endwhile()
foreach(program IN LISTS programs)
  file(READ ${WORK}/unpacked/${PACKAGE}/${program} head LIMIT 2 HEX)
  if(NOT head STREQUAL "4d5a")
    string(APPEND faults "  ${program} is not a Windows executable (it begins with ${head})\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${zip}:\n${faults}")
endif()
message(STATUS "${zip} holds exactly the nine files, the texts as in the source")
