// A fresh simulated host per test, with helpers to read the transcript.
#pragma once

#include "host/host_clock.h"
#include "host/memory.h"
#include "host/sim_host.h"
#include "host/temporary_drive_root.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The host's memory blocks at one moment: a test that must give back every
// block it was handed takes one at the start and checks it at the end.
struct HostBlockCount {
    size_t live = simmemory::liveBlocks();
    size_t foreignFrees = simmemory::foreignFrees();

    void expectAllReturned() const
    {
        EXPECT_EQ(simmemory::liveBlocks(), live) << "blocks of the host's memory manager not given back";
        EXPECT_EQ(simmemory::foreignFrees(), foreignFrees) << "blocks freed that the host never handed out";
    }
};

class HostFixture : public ::testing::Test {
protected:
    SimHost& host = SimHost::instance();
    TemporaryDriveRoot driveRoot;  // files the plug-in writes stay in the test's own folder

    void SetUp() override { host.reset(); }

    void TearDown() override
    {
        if (host.loaded() && !host.shutDown()) host.shutdown();
        host.joinThreads();
    }

    // The named field of every entry of a kind, in order.
    std::vector<std::string> fieldsOf(const std::string& kind, const std::string& field) const
    {
        std::vector<std::string> out;
        for (const TranscriptEntry& entry : host.transcript.entriesOfKind(kind))
            if (const std::string* value = entry.field(field)) out.push_back(*value);
        return out;
    }

    const TranscriptEntry* firstOf(const std::string& kind) const
    {
        static thread_local std::vector<TranscriptEntry> kept;
        kept = host.transcript.entriesOfKind(kind);
        return kept.empty() ? nullptr : &kept.front();
    }

    ContactHandle addContact(const std::string& name, const std::string& protocol)
    {
        ContactHandle contact = host.database.addContact({name, protocol}, false);
        host.setDisplayName(contact, name);
        return contact;
    }

    void addProtocol(const std::string& name, int status = STATUS_OFFLINE)
    {
        SimProtocol protocol;
        protocol.name = name;
        protocol.status = status;
        host.addProtocol(protocol);
    }
};

// The six events in the order the plug-in hooks them.
inline const std::vector<std::string>& hookedEventOrder()
{
    static const std::vector<std::string> order = {
        "Miranda/System/ModulesLoaded", "CList/PreBuildContactMenu", "DB/Contact/SettingChanged",
        "DB/Contact/Added",             "Proto/Ack",                 "Miranda/System/PShutdown",
    };
    return order;
}
