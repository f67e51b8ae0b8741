// The host's memory manager, sorted lists and UTF interface. The memory
// manager counts live blocks, so a test can prove that every block the
// plug-in was handed or handed over was given back.
#pragma once

#include "host/host_api.h"

#include <cstddef>
#include <string>

namespace simmemory {

void* allocate(size_t size);
void release(void* block);  // null is ignored
size_t liveBlocks();
// The sizes the live blocks were asked for, added up: what a measurement of
// memory counts as the host's share.
size_t liveBytes();
// Frees of blocks this manager never handed out (they are not freed).
size_t foreignFrees();
// Fault injection: the next `count` allocations (and reallocations) succeed,
// every later one fails, until allowAllAllocations(). A host reset allows all.
void failAllocationsAfter(long long count);
void allowAllAllocations();
size_t failedAllocations();  // since the last failAllocationsAfter
char* duplicate(const std::string& text);
char16_t* duplicate(const std::u16string& text);

void fillMemoryManager(MemoryManagerInterface& out);
void fillListInterface(ListInterface& out);
void fillUtfInterface(UtfInterface& out);

}  // namespace simmemory
