# Installs the build into a fresh prefix and checks that exactly the
# program, its compressed manual page, the README, the copyright file, the
# compressed changelog and every example configuration are there, that
# nothing went anywhere else, and that what only the Debian package carries
# stayed out.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=... -P install_check.cmake
foreach(var BUILD_DIR SOURCE_DIR PREFIX)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

# The examples as the source tree has them, less what a game played from
# the tree leaves there: saved games, spy sockets and logs.
file(GLOB_RECURSE examples LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}/example" "${SOURCE_DIR}/example/*")
list(FILTER examples EXCLUDE REGEX "(^|/)PLUMHALL(-SPY)?/")
list(FILTER examples EXCLUDE REGEX "(\\.LOG|(^|/)session\\.log)$")
if(NOT examples)
    message(FATAL_ERROR "no example configuration in ${SOURCE_DIR}/example")
endif()
set(expected bin/plumhall share/man/man6/plumhall.6.gz
    share/doc/plumhall/README.md share/doc/plumhall/copyright share/doc/plumhall/changelog.gz)
foreach(example IN LISTS examples)
    list(APPEND expected "share/doc/plumhall/example/${example}")
endforeach()
list(SORT expected)

file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT found)
if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n  " expected_text "${expected}")
    string(REPLACE ";" "\n  " found_text "${found}")
    message(FATAL_ERROR "installed files differ\nexpected:\n  ${expected_text}\nfound:\n  ${found_text}")
endif()

# The manifest names every file the install wrote, wherever it went.
file(STRINGS "${BUILD_DIR}/install_manifest.txt" written)
foreach(path IN LISTS written)
    string(FIND "${path}" "${PREFIX}/" at)
    if(NOT at EQUAL 0)
        message(FATAL_ERROR "installed outside the prefix: ${path}")
    endif()
endforeach()
list(LENGTH written written_count)
list(LENGTH expected expected_count)
if(NOT written_count EQUAL expected_count)
    message(FATAL_ERROR "the install wrote ${written_count} files, ${expected_count} expected")
endif()

execute_process(COMMAND "${PREFIX}/bin/plumhall" --version RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output MATCHES "^plumhall \\(The Plumhall\\) ")
    message(FATAL_ERROR "the installed program's --version: ${result}\n${output}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
