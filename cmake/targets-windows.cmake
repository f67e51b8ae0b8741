# The product DLL and the tests that need it.
enable_language(RC)
add_library(kestrineW SHARED ${CMAKE_SOURCE_DIR}/src/plugin/kestrineW.def)
target_sources(kestrineW PRIVATE ${CMAKE_SOURCE_DIR}/resources/kestrine.rc)
# The runtime's throw helpers of the DLL's own, each throwing std::bad_alloc,
# and the threads functions the runtime calls, over critical sections (see
# the files): only in the DLL, not in the test programs, which use the full
# threads library and whose libraries catch other exceptions.
target_sources(kestrineW PRIVATE ${CMAKE_SOURCE_DIR}/src/platform/runtime_throws_win32.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/runtime_threads_win32.cpp)
# windres writes no dependency file: name what the script pulls in.
file(GLOB KESTRINE_ICONS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/icons/*.ico)
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/kestrine.rc PROPERTIES
    OBJECT_DEPENDS "${CMAKE_SOURCE_DIR}/resources/resource.h;${CMAKE_BINARY_DIR}/generated/kestrine_version.h;${KESTRINE_ICONS}")
# The version resource takes its numbers from the generated version header.
target_link_libraries(kestrineW PRIVATE kestrine_version)
target_link_libraries(kestrineW PRIVATE -Wl,--whole-archive kestrine_core kestrine_platform -Wl,--no-whole-archive)
set_target_properties(kestrineW PROPERTIES PREFIX "" OUTPUT_NAME kestrineW SUFFIX ".dll")
# Unused sections collected and no symbols: the DLL as a user receives it.
# The link map tells what each part of it weighs.
target_link_options(kestrineW PRIVATE -Wl,--gc-sections -s -Wl,-Map=${CMAKE_BINARY_DIR}/kestrineW.map)
# The size, and what it is made of, after every link.
find_package(Python3 COMPONENTS Interpreter QUIET)
add_custom_command(TARGET kestrineW POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:kestrineW> -DMAP=${CMAKE_BINARY_DIR}/kestrineW.map
            -DPYTHON=${Python3_EXECUTABLE} -DCONTRIBUTORS=${CMAKE_SOURCE_DIR}/scripts/dll_contributors.py
            -P ${CMAKE_SOURCE_DIR}/cmake/print-size.cmake
    VERBATIM)

# The DLL's own runtime pieces, alone in a program as they are in the DLL.
add_executable(kestrine_runtime_shims_check ${CMAKE_SOURCE_DIR}/tests/integration/runtime_shims_main.cpp
    ${CMAKE_SOURCE_DIR}/src/platform/runtime_throws_win32.cpp ${CMAKE_SOURCE_DIR}/src/platform/runtime_threads_win32.cpp)
add_test(NAME dll_runtime_pieces COMMAND kestrine_runtime_shims_check)

add_test(NAME dll_exports_and_imports
    COMMAND ${CMAKE_SOURCE_DIR}/tests/check_dll_interface.sh $<TARGET_FILE:kestrineW>)
set_tests_properties(dll_exports_and_imports PROPERTIES SKIP_RETURN_CODE 77)

file(GLOB KESTRINE_INTEGRATION_TESTS CONFIGURE_DEPENDS tests/integration/*_test.cpp)
add_executable(kestrine_integration_tests ${KESTRINE_INTEGRATION_TESTS})
# The platform's events hold a worker in place; the plug-in itself is reached
# only through the DLL's exports.
target_link_libraries(kestrine_integration_tests PRIVATE kestrine_sim_loader kestrine_platform kestrine_version
    GTest::gtest_main)
target_include_directories(kestrine_integration_tests PRIVATE tests src ${CMAKE_SOURCE_DIR})
add_dependencies(kestrine_integration_tests kestrineW)
add_test(NAME integration_tests COMMAND kestrine_integration_tests)
# The layout check makes its pseudo-translation from the language-pack template.
set_tests_properties(integration_tests PROPERTIES ENVIRONMENT
    "KESTRINE_DLL=$<TARGET_FILE:kestrineW>;KESTRINE_LANGPACK_TEMPLATE=${CMAKE_SOURCE_DIR}/langpack/kestrine-template.txt")

# The Windows simulator loads the real DLL and replays a scenario on real time.
add_test(NAME windows_scenario_lifecycle
    COMMAND kestrine-sim --dll $<TARGET_FILE:kestrineW> ${CMAKE_SOURCE_DIR}/examples/lifecycle.scenario)
set_tests_properties(windows_scenario_lifecycle PROPERTIES
    PASS_REGULAR_EXPRESSION "unloaded result=0.*end live-blocks=0" TIMEOUT 300)

# Figure 5 of the benchmarks for the 32-bit build; kestrine_bench runs it under Wine.
add_executable(kestrine_queue_memory ${CMAKE_SOURCE_DIR}/bench/queue_memory_main.cpp
    ${CMAKE_SOURCE_DIR}/bench/queue_memory.cpp ${CMAKE_SOURCE_DIR}/bench/bench_host.cpp)
target_link_libraries(kestrine_queue_memory PRIVATE kestrine_core kestrine_sim_host)
target_compile_definitions(kestrine_queue_memory PRIVATE KESTRINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# Renders the options pages of one type for docs/screenshots (scripts/screenshots.sh).
add_executable(kestrine-screenshots ${CMAKE_SOURCE_DIR}/tools/screenshots_main.cpp)
target_link_libraries(kestrine-screenshots PRIVATE kestrine_sim_loader)

# Every output of every type, through the real DLL.
add_test(NAME windows_scenario_all_outputs
    COMMAND ${CMAKE_SOURCE_DIR}/tests/check_output_counts.sh 11 ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh
            $<TARGET_FILE:kestrine-sim> --dll $<TARGET_FILE:kestrineW> ${CMAKE_SOURCE_DIR}/examples/all_outputs.scenario)
set_tests_properties(windows_scenario_all_outputs PROPERTIES TIMEOUT 300)

# The host's message loop during a burst, the recent-changes window open and
# closed, through the real DLL: a figure, never a test (scripts/bench_message_loop.sh).
add_executable(kestrine_message_loop_bench ${CMAKE_SOURCE_DIR}/bench/message_loop_gap_win32.cpp)
target_link_libraries(kestrine_message_loop_bench PRIVATE kestrine_sim_loader)
add_dependencies(kestrine_message_loop_bench kestrineW)

# The release archive (scripts/package.sh) holds what a release must, and
# the DLL in it names the project's version.
add_test(NAME release_package
    COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/check_package.py ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
