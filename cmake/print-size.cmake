# Prints the size of a built file and, given its link map, what it is made of:
#   cmake -DFILE=path [-DMAP=path -DPYTHON=python3 -DCONTRIBUTORS=script] -P print-size.cmake
file(SIZE "${FILE}" bytes)
math(EXPR kilobytes "(${bytes} + 1023) / 1024")
get_filename_component(name "${FILE}" NAME)
message(STATUS "${name}: ${bytes} bytes (${kilobytes} KB)")
if(MAP AND PYTHON AND CONTRIBUTORS AND EXISTS "${MAP}")
    execute_process(COMMAND "${PYTHON}" "${CONTRIBUTORS}" "${MAP}" 8 OUTPUT_VARIABLE largest OUTPUT_STRIP_TRAILING_WHITESPACE)
    message(STATUS "largest contributors:\n${largest}")
endif()
