# Native-only targets.

# Benchmarks: figures, never pass/fail tests.
find_package(benchmark QUIET)
if(benchmark_FOUND)
    add_executable(kestrine_bench ${CMAKE_SOURCE_DIR}/bench/tracking_bench.cpp)
    target_link_libraries(kestrine_bench PRIVATE kestrine_core kestrine_sim_host benchmark::benchmark)
endif()
