# The fuzz targets: one per file in tests/fuzz, named after it, each with its
# seed corpus (tests/fuzz/corpus/NAME) and the inputs of crashes once found
# and fixed (tests/fuzz/regressions/NAME). A short run of each is a test.
set(KESTRINE_FUZZ_SMOKE_RUNS 2000 CACHE STRING "Inputs of each fuzz target's smoke test")
file(GLOB KESTRINE_FUZZ_TARGETS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*.cpp)
add_custom_target(fuzz_all)
foreach(source ${KESTRINE_FUZZ_TARGETS})
    get_filename_component(name ${source} NAME_WE)
    add_executable(fuzz_${name} ${source})
    target_link_libraries(fuzz_${name} PRIVATE kestrine_core kestrine_sim_host kestrine_sim_loader)
    target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests src ${CMAKE_SOURCE_DIR})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    # Targets read what they need of the source tree (the language-pack template).
    target_compile_definitions(fuzz_${name} PRIVATE KESTRINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    add_dependencies(fuzz_all fuzz_${name})
    # libFuzzer adds what it finds to the first folder; the sources stay as they are.
    set(work ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
    file(MAKE_DIRECTORY ${work} ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name} ${CMAKE_SOURCE_DIR}/tests/fuzz/regressions/${name})
    add_test(NAME fuzz_${name}_smoke
        COMMAND fuzz_${name} -runs=${KESTRINE_FUZZ_SMOKE_RUNS} -seed=1 -timeout=10
                ${work} ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name} ${CMAKE_SOURCE_DIR}/tests/fuzz/regressions/${name})
endforeach()
