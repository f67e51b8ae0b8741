// The C++ runtime's throw helpers, for the DLL alone. The library's own
// helpers each build the standard exception of their name, and with it the
// copy-on-write string, logic_error, system_error (with its message lookup)
// and random_device: most of the runtime's size in the DLL. The plug-in's
// code catches nothing but std::bad_alloc (and catch-alls around allocation),
// and a container only throws when it cannot grow, so each helper throws
// std::bad_alloc and the caller's allocation-failure path takes it.
#include <bits/functexcept.h>
#include <new>

namespace {

[[noreturn]] void throwNoMemory() { throw std::bad_alloc(); }

}  // namespace

namespace std {

void __throw_bad_exception() { throwNoMemory(); }
void __throw_bad_alloc() { throwNoMemory(); }
void __throw_bad_array_new_length() { throwNoMemory(); }
void __throw_bad_cast() { throwNoMemory(); }
void __throw_bad_typeid() { throwNoMemory(); }
void __throw_logic_error(const char*) { throwNoMemory(); }
void __throw_domain_error(const char*) { throwNoMemory(); }
void __throw_invalid_argument(const char*) { throwNoMemory(); }
void __throw_length_error(const char*) { throwNoMemory(); }
void __throw_out_of_range(const char*) { throwNoMemory(); }
void __throw_out_of_range_fmt(const char*, ...) { throwNoMemory(); }
void __throw_runtime_error(const char*) { throwNoMemory(); }
void __throw_range_error(const char*) { throwNoMemory(); }
void __throw_overflow_error(const char*) { throwNoMemory(); }
void __throw_underflow_error(const char*) { throwNoMemory(); }
void __throw_system_error(int) { throwNoMemory(); }
void __throw_bad_function_call() { throwNoMemory(); }

}  // namespace std
