# Native-only targets.

# Benchmarks: figures, never pass/fail tests.
find_package(benchmark QUIET)
if(benchmark_FOUND)
    add_executable(kestrine_bench ${CMAKE_SOURCE_DIR}/bench/tracking_bench.cpp ${CMAKE_SOURCE_DIR}/bench/bench_host.cpp
        ${CMAKE_SOURCE_DIR}/bench/handler_latency.cpp ${CMAKE_SOURCE_DIR}/bench/queue_memory.cpp)
    target_link_libraries(kestrine_bench PRIVATE kestrine_core kestrine_sim_host benchmark::benchmark)
    # It runs scripts/bench_instructions.sh and the Windows build's memory figure.
    target_compile_definitions(kestrine_bench PRIVATE KESTRINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endif()

# The storm: many writer threads, options reloads, menus and pre-shutdown at
# once, on real time. scripts/stress.sh runs many rounds; the test a few, so
# every tree (the sanitizer ones above all) runs some.
add_executable(kestrine_storm
    ${CMAKE_SOURCE_DIR}/tests/stress/storm_main.cpp ${CMAKE_SOURCE_DIR}/tests/stress/storm_round.cpp)
target_link_libraries(kestrine_storm PRIVATE kestrine_core kestrine_sim_host kestrine_sim_loader)
target_include_directories(kestrine_storm PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
add_test(NAME stress_rounds COMMAND kestrine_storm --rounds 5 --seed 1)
# A leak fails its round; any sanitizer's report ends the run.
set_tests_properties(stress_rounds PROPERTIES TIMEOUT 300 ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1;TSAN_OPTIONS=halt_on_error=1")

# The committed icons are those their pixel maps make.
add_test(NAME icons_up_to_date COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check_icons.sh ${CMAKE_SOURCE_DIR}/resources)
set_tests_properties(icons_up_to_date PROPERTIES SKIP_RETURN_CODE 77)

# The language-pack template lists every text the plug-in translates.
add_test(NAME langpack_up_to_date
    COMMAND ${CMAKE_SOURCE_DIR}/tests/check_langpack.sh $<TARGET_FILE:kestrine-sim> ${CMAKE_SOURCE_DIR}/langpack/kestrine-template.txt)
set_tests_properties(langpack_up_to_date PROPERTIES SKIP_RETURN_CODE 77)

# The cost the recent-changes list adds to each report: a figure, never a test.
add_executable(kestrine_recent_changes_bench
    ${CMAKE_SOURCE_DIR}/bench/recent_changes_bench.cpp ${CMAKE_SOURCE_DIR}/bench/bench_host.cpp)
target_link_libraries(kestrine_recent_changes_bench PRIVATE kestrine_core kestrine_sim_host)

# What the calm rules add to a noisy notification: a figure, never a test.
add_executable(kestrine_calm_bench
    ${CMAKE_SOURCE_DIR}/bench/calm_bench.cpp ${CMAKE_SOURCE_DIR}/bench/bench_host.cpp)
target_link_libraries(kestrine_calm_bench PRIVATE kestrine_core kestrine_sim_host)

# The search's case-folding table is what its generator makes from the
# machine's Unicode data.
add_test(NAME case_folding_up_to_date
    COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/make_case_folding.py
        --check ${CMAKE_SOURCE_DIR}/src/recent_changes/case_folding_table.cpp)
