# Windows build: the product DLL, the Windows simulator and the tests under Wine.
set(KESTRINE_TARGET_FLAVOUR windows)
set(KESTRINE_PLATFORM_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/win32.cpp ${CMAKE_SOURCE_DIR}/src/platform/system_calls.cpp)
set(KESTRINE_PLATFORM_LIBRARIES "")
set(KESTRINE_SIM_PLATFORM_SOURCES ${CMAKE_SOURCE_DIR}/sim/host/host_clock_real.cpp)
set(KESTRINE_SIM_PLATFORM_LIBRARIES "")
set(KESTRINE_LOADER_SOURCES ${CMAKE_SOURCE_DIR}/sim/plugin_loader_win32.cpp)
set(KESTRINE_LOADER_LIBRARIES "")
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
# Nothing of the compiler's runtime may have to sit beside the DLL or the programs.
add_link_options(-static -static-libgcc -static-libstdc++)
# The DLL as a user receives it is small: code for size, each function in a
# section of its own so the link can leave out what nothing calls.
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
add_compile_options(-ffunction-sections)
