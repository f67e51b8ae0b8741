// Bounded printf-style formatting the simulated host offers the plug-in, with
// the host's (Windows) convention for %s/%S and %c/%C in narrow and wide forms.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

// Writes at most `count` units including the terminator and always terminates
// when count > 0. Returns the units written (without terminator), or -1 when
// count is 0 or the output had to be cut. %n is not supported: like any unknown
// conversion it is copied verbatim and takes no argument.
int simFormatNarrow(char* out, size_t count, const char* format, va_list args);
int simFormatWide(char16_t* out, size_t count, const char16_t* format, va_list args);

int simFormatNarrowV(char* out, size_t count, const char* format, ...);
int simFormatWideV(char16_t* out, size_t count, const char16_t* format, ...);

// The conversion signature of a format: the sequence of argument kinds it consumes
// (one char per argument, e.g. 'i' int, 'I' 64-bit int, 'p' pointer, 'd' double,
// 'n' narrow text, 'w' wide text, 'c' char, '*' width/precision int), so a caller can tell
// whether two formats take the same arguments. Integer kinds follow the size of
// the C type on the build target (%ld is 'i' on 32-bit Windows, 'I' on x86_64 Linux).
// wideFormat decides what %s/%S and %c/%C mean.
std::string simFormatSignature(const char* format, bool wideFormat);
std::string simFormatSignature(const char16_t* format, bool wideFormat);
