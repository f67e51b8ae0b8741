// The records of the companion plug-ins, as Kestrine hands them over. Like
// the host's records they begin with their size and are zero-filled first.
#pragma once

#include "plugin/host_api.h"

#include <cstdint>

extern "C" {

// "HistoryEvents/Register" (wParam: the record).
struct HistoryEventType {
    int cbSize;  // 44
    const char* module;
    const char* name;
    const char* description;
    uint16_t eventType;
    uint16_t padding;
    void* defaultIcon;
    intptr_t reserved1;
    uint32_t flags;
    intptr_t reserved2;
    const char* const* templates;
    int templateCount;
};
HOST_RECORD_SIZE(HistoryEventType, 44);

// "HistoryEvents/AddToHistory" (wParam: the record).
struct HistoryEventEntry {
    int cbSize;  // 36
    ContactHandle contact;
    uint16_t eventType;
    uint16_t padding;
    int templateNumber;  // 0 change, 1 removal
    const char16_t* const* variables;
    int variableCount;  // entries, two per variable
    void* additionalData;
    int additionalDataSize;
    uint32_t flags;
};
HOST_RECORD_SIZE(HistoryEventEntry, 36);

constexpr int VARIABLES_FORMAT_WIDE = 1;

// "Vars/FormatStringEx": the template untouched, the variables beside it.
struct VariablesFormatEx {
    int cbSize;  // 36
    int flags;
    const char16_t* format;
    const char16_t* extraText;
    ContactHandle contact;
    int reserved1;
    int reserved2;
    const char16_t* const* variables;
    int variableEntryCount;
};
HOST_RECORD_SIZE(VariablesFormatEx, 36);

// "Vars/FormatString": the text after the built-in expansion.
struct VariablesFormat {
    int cbSize;  // 28
    int flags;
    const char16_t* format;
    const char16_t* extraText;
    ContactHandle contact;
    int reserved1;
    int reserved2;
};
HOST_RECORD_SIZE(VariablesFormat, 28);

}  // extern "C"
