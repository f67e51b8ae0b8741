// A scenario run's folder of its own, in either build: the files the plug-in
// writes into the host's profile are found at the paths a scenario names, and
// a second run sees nothing of the first.
#include "host/host_file_path.h"
#include "host/run_folder.h"
#include "host/sim_host.h"
#include "platform/platform.h"
#include "text_convert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// Writes `text` into the host's profile as the plug-in writes its log file:
// the folders made first, the bytes appended, both through the platform layer.
void writeInProfile(const SimHost& host, const std::string& folder, const std::string& file, const std::string& text)
{
    std::u16string path = simUtf8ToUtf16(host.profilePath() + folder);
    ASSERT_TRUE(platformCreateFolders(path.c_str())) << host.profilePath() + folder;
    path += simUtf8ToUtf16(file);
    ASSERT_TRUE(platformAppendToFile(path.c_str(), text.data(), text.size()));
}

std::string contentsOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SimRunFolder, WhatThePlugInWritesInTheProfileIsAtTheScenariosPath)
{
    struct Case {
        const char* name;
        const char* scenarioPath;  // as a scenario names it
        const char* folder;        // where the plug-in writes, below the profile
        const char* file;
    };
    const Case cases[] = {
        {"the default log file", "C:\\Profile\\Log\\kestrine.log", "\\Log", "\\kestrine.log"},
        {"a file of the profile itself", "C:\\Profile\\notes.txt", "", "\\notes.txt"},
        {"a deeper folder", "C:\\Profile\\a\\b\\c.log", "\\a\\b", "\\c.log"},
    };
    SimHost& host = SimHost::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.reset();
        RunFolder run(host);
        writeInProfile(host, c.folder, c.file, std::string("written for ") + c.name);
        EXPECT_EQ(contentsOf(run.fileSystemPath(c.scenarioPath)), std::string("written for ") + c.name);
    }
}

TEST(SimRunFolder, PathsOutsideTheProfileAreTheHostsOwn)
{
    const char* const paths[] = {
        "C:\\ProfileOld\\a.log", "C:\\Profiles", "D:\\Logs\\a.log", "\\\\server\\share\\a.log", "Log\\a.log",
    };
    SimHost& host = SimHost::instance();
    host.reset();
    RunFolder run(host);
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(run.fileSystemPath(path), hostFilePath(path));
    }
}

TEST(SimRunFolder, ASecondRunSeesNothingOfTheFirst)
{
    SimHost& host = SimHost::instance();
    const char logFile[] = "C:\\Profile\\Log\\kestrine.log";
    fs::path first;
    {
        host.reset();
        RunFolder run(host);
        writeInProfile(host, "\\Log", "\\kestrine.log", "first run\r\n");
        first = run.fileSystemPath(logFile);
        ASSERT_EQ(contentsOf(first), "first run\r\n");
    }
    EXPECT_FALSE(fs::exists(first)) << "the run's folder goes with it";
    host.reset();
    RunFolder second(host);
    EXPECT_FALSE(fs::exists(second.fileSystemPath(logFile)));
    writeInProfile(host, "\\Log", "\\kestrine.log", "second run\r\n");
    EXPECT_EQ(contentsOf(second.fileSystemPath(logFile)), "second run\r\n") << "only its own line";
}

}  // namespace
