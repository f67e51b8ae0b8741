# Native x86_64 build: the portable core, the simulator on a virtual clock,
# unit tests, sanitizers, benchmarks.
set(KESTRINE_TARGET_FLAVOUR native)
set(KESTRINE_PLATFORM_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/posix.cpp ${CMAKE_SOURCE_DIR}/src/platform/system_calls.cpp)
find_package(Threads REQUIRED)
set(KESTRINE_PLATFORM_LIBRARIES Threads::Threads)
set(KESTRINE_SIM_PLATFORM_SOURCES ${CMAKE_SOURCE_DIR}/sim/host/host_clock_virtual.cpp)
# The virtual clock is installed into the platform layer.
set(KESTRINE_SIM_PLATFORM_LIBRARIES kestrine_platform)
set(KESTRINE_LOADER_SOURCES ${CMAKE_SOURCE_DIR}/sim/plugin_loader_linked.cpp)
# The linked plug-in, without its headers: the simulator calls only its exports.
set(KESTRINE_LOADER_LIBRARIES $<LINK_ONLY:kestrine_core>)

set(KESTRINE_SANITIZE "" CACHE STRING "Sanitizers for the native build: address,undefined or thread")
if(KESTRINE_SANITIZE)
    add_compile_options(-fsanitize=${KESTRINE_SANITIZE} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${KESTRINE_SANITIZE})
endif()
# A tree of fuzz targets only (clang): everything gets libFuzzer's coverage.
option(KESTRINE_FUZZ "Build the fuzz targets of tests/fuzz instead of the tests" OFF)
if(KESTRINE_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
