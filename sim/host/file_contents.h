// Reading a whole file that a scenario names (the scenario itself, a language
// table, a log file), so that a folder, a device or a failed read comes back
// as "cannot be read" instead of an exception or a read without end.
#pragma once

#include <filesystem>
#include <string>

// The bytes of the regular file at `path`, as they are. False, with
// `contents` empty, when there is no such file, when the path names anything
// else (a folder, a device, a pipe), or when reading fails part way.
bool readFileContents(const std::filesystem::path& path, std::string& contents);
