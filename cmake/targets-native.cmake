# Native-only targets.

# Benchmarks: figures, never pass/fail tests.
find_package(benchmark QUIET)
if(benchmark_FOUND)
    add_executable(kestrine_bench ${CMAKE_SOURCE_DIR}/bench/tracking_bench.cpp)
    target_link_libraries(kestrine_bench PRIVATE kestrine_core kestrine_sim_host benchmark::benchmark)
endif()

# The committed icons are those their pixel maps make.
add_test(NAME icons_up_to_date COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check_icons.sh ${CMAKE_SOURCE_DIR}/resources)
set_tests_properties(icons_up_to_date PROPERTIES SKIP_RETURN_CODE 77)

# The language-pack template lists every text the plug-in translates.
add_test(NAME langpack_up_to_date
    COMMAND ${CMAKE_SOURCE_DIR}/tests/check_langpack.sh $<TARGET_FILE:kestrine-sim> ${CMAKE_SOURCE_DIR}/langpack/kestrine-template.txt)
set_tests_properties(langpack_up_to_date PROPERTIES SKIP_RETURN_CODE 77)
