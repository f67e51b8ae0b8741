// Memory manager, sorted lists and UTF interface of the simulated host.
#include "host/memory.h"

#include "text_convert.h"
#include "text_format.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// Implements the function tables for memory, sorted lists and text conversion that the fill
// functions at the end hand out. The memory functions enter each block in one table under
// blocksMutex, so live blocks and bytes can be counted, and a free of an address that is not in
// the table is counted instead of carried out. Text conversions that return new texts allocate
// through the same path, so their results are freed the same way and count towards the allocation
// limit. The lists use the C heap directly and take no lock, so threads that share one must take
// turns.
std::mutex blocksMutex;
std::unordered_map<void*, size_t> blocks;  // each live block and the size it was asked for
size_t liveByteCount = 0;                   // the sum of those sizes
// Counts frees and reallocations of addresses that are not in the table, such as a second free of
// a block whose address has not been handed out again.
size_t foreignFreeCount = 0;
// Allocations that may still succeed before every further one fails; -1 for
// no limit. Counts every block the manager hands out, the host's own too,
// as a host that has run out of memory fails its own copies as well.
std::atomic<long long> allocationsLeft{-1};
std::atomic<size_t> failedAllocationCount{0};

bool allocationAllowed()
{
    long long left = allocationsLeft.load();
    while (left >= 0) {
        if (left == 0) {
            ++failedAllocationCount;
            return false;
        }
        // When the exchange fails, left is reloaded and the loop tests it again, so two threads
        // cannot both take the last permitted allocation. With 2 left, two calls succeed, and the
        // third finds 0 and is counted as failed.
        if (allocationsLeft.compare_exchange_weak(left, left - 1)) return true;
    }
    return true;
}

void* HOSTAPI mmAlloc(size_t size)
{
    if (!allocationAllowed()) return nullptr;
    // A request for 0 bytes still gets a block of its own, so a null result means failure. The
    // table keeps the requested 0, which adds nothing to liveByteCount.
    void* block = std::malloc(size ? size : 1);
    if (!block) return nullptr;
    std::lock_guard<std::mutex> guard(blocksMutex);
    blocks.emplace(block, size);
    liveByteCount += size;
    return block;
}

void HOSTAPI mmFree(void* block)
{
    if (!block) return;
    {
        std::lock_guard<std::mutex> guard(blocksMutex);
        auto found = blocks.find(block);
        if (found == blocks.end()) {
            ++foreignFreeCount;
            return;
        }
        liveByteCount -= found->second;
        // The entry must go before the block is freed: after that, malloc may give the same
        // address to another thread, whose emplace would do nothing if the old entry were still
        // there.
        blocks.erase(found);
    }
    std::free(block);
}

void* HOSTAPI mmRealloc(void* block, size_t size)
{
    if (!block) return mmAlloc(size);
    if (!allocationAllowed()) return nullptr;  // the block stays as it was
    std::lock_guard<std::mutex> guard(blocksMutex);
    auto found = blocks.find(block);
    if (found == blocks.end()) {
        ++foreignFreeCount;
        return nullptr;
    }
    // Forget the old address before the block may move: afterwards it is no
    // longer ours to look at.
    const size_t oldSize = found->second;
    blocks.erase(found);
    void* grown = std::realloc(block, size ? size : 1);
    if (!grown) {
        blocks.emplace(block, oldSize);  // a failed reallocation leaves the block as it was
        return nullptr;
    }
    blocks.emplace(grown, size);
    // Shrinking works as well, because size_t arithmetic wraps: going from 100 to 40 bytes ends up
    // taking 60 off the sum.
    liveByteCount += size - oldSize;
    return grown;
}

void* HOSTAPI mmCalloc(size_t size)
{
    void* block = mmAlloc(size);
    if (block) std::memset(block, 0, size ? size : 1);
    return block;
}

char* HOSTAPI mmStrdup(const char* text) { return text ? simmemory::duplicate(std::string(text)) : nullptr; }

char16_t* HOSTAPI mmWstrdup(const char16_t* text)
{
    return text ? simmemory::duplicate(std::u16string(text, simWideLength(text))) : nullptr;
}

int HOSTAPI mmSnprintf(char* out, size_t count, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = simFormatNarrow(out, count, format, args);
    va_end(args);
    return result;
}

int HOSTAPI mmSnwprintf(char16_t* out, size_t count, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = simFormatWide(out, count, format, args);
    va_end(args);
    return result;
}

int HOSTAPI mmVsnprintf(char* out, size_t count, const char* format, va_list args)
{
    return simFormatNarrow(out, count, format, args);
}

int HOSTAPI mmVsnwprintf(char16_t* out, size_t count, const char16_t* format, va_list args)
{
    return simFormatWide(out, count, format, args);
}

char16_t* HOSTAPI mmA2uCodePage(int codePage, const char* text)
{
    return text ? simmemory::duplicate(simCodePageToWide(codePage, text)) : nullptr;
}
char16_t* HOSTAPI mmA2u(const char* text) { return mmA2uCodePage(0, text); }

char* HOSTAPI mmU2aCodePage(int codePage, const char16_t* text)
{
    return text ? simmemory::duplicate(simWideToCodePage(codePage, std::u16string_view(text, simWideLength(text))))
                : nullptr;
}
char* HOSTAPI mmU2a(const char16_t* text) { return mmU2aCodePage(0, text); }

// Sorted lists. Storage of the list itself is the host's own business.
SortedList* HOSTAPI listCreate(int increment, SortFn sortFunc)
{
    // calloc leaves items null and both counts 0, so the first insertion's realloc acts as a plain
    // allocation.
    auto* list = static_cast<SortedList*>(std::calloc(1, sizeof(SortedList)));
    if (!list) return nullptr;
    // listInsertAt grows the array by this amount, so it has to be at least 1 for a full list to
    // gain room.
    list->increment = increment > 0 ? increment : 1;
    list->sortFunc = sortFunc;
    return list;
}

void HOSTAPI listDestroy(SortedList* list)
{
    if (!list) return;
    // Only the array of pointers is freed; what the items point to remains the caller's.
    std::free(list->items);
    std::free(list);
}

int HOSTAPI listGetIndex(SortedList* list, void* probe, int* index)
{
    // Without a sort function nothing can match, so the answer is "not found" with the end of the
    // list as the index.
    if (!list || !list->sortFunc) {
        *index = list ? list->realCount : 0;
        return 0;
    }
    // On a miss, low ends where the probe would have to be inserted. For 10, 20, 30 and the probe
    // 25, low moves from 0 to 2, then 30 brings high down to 1, and the index is 2. Among equal
    // items, whichever the search meets first is returned. The list must already be in sortFunc's
    // order.
    int low = 0, high = list->realCount - 1;
    while (low <= high) {
        int middle = low + (high - low) / 2;
        int order = list->sortFunc(list->items[middle], probe);
        if (order == 0) {
            *index = middle;
            return 1;
        }
        if (order < 0) low = middle + 1;
        else high = middle - 1;
    }
    *index = low;
    return 0;
}

void* HOSTAPI listFind(SortedList* list, void* probe)
{
    int index = 0;
    return listGetIndex(list, probe, &index) ? list->items[index] : nullptr;
}

int HOSTAPI listInsertAt(SortedList* list, void* item, int index)
{
    // An index equal to realCount is allowed and appends.
    if (!list || index < 0 || index > list->realCount) return 0;
    if (list->realCount == list->limit) {
        int limit = list->limit + list->increment;
        // The result goes into its own variable so that a failed realloc leaves the old array and
        // its items in use.
        auto* grown = static_cast<void**>(std::realloc(list->items, sizeof(void*) * limit));
        if (!grown) return 0;
        list->items = grown;
        list->limit = limit;
    }
    std::memmove(list->items + index + 1, list->items + index, sizeof(void*) * (list->realCount - index));
    list->items[index] = item;
    ++list->realCount;
    return 1;
}

int HOSTAPI listRemoveAt(SortedList* list, int index)
{
    if (!list || index < 0 || index >= list->realCount) return 0;
    --list->realCount;
    // realCount is already one lower here: removing index 1 of 5 items moves the 3 pointers behind
    // it. The array keeps its size for later insertions.
    std::memmove(list->items + index, list->items + index + 1, sizeof(void*) * (list->realCount - index));
    return 1;
}

int HOSTAPI listIndexOf(SortedList* list, void* item)
{
    if (!list) return -1;
    for (int i = 0; i < list->realCount; ++i)
        if (list->items[i] == item) return i;
    return -1;
}

// Inserts after every item that does not sort after the new one, so equal
// items keep the order they were inserted in; without an order, at the end.
int HOSTAPI listInsertSorted(SortedList* list, void* item)
{
    if (!list) return -1;
    int low = list->sortFunc ? 0 : list->realCount, high = list->realCount;
    while (low < high) {
        int middle = low + (high - low) / 2;
        // Going right on equality finds the end of a run of equal items. Adding another 2 to 1, 2,
        // 2, 3 tests index 2, then index 3, and inserts at 3, before the 3.
        if (list->sortFunc(list->items[middle], item) <= 0) low = middle + 1;
        else high = middle;
    }
    return listInsertAt(list, item, low) ? low : -1;
}

int HOSTAPI listRemoveItem(SortedList* list, void* item)
{
    int index = listIndexOf(list, item);
    // The item is matched by its address and not through sortFunc, so of several equal items only
    // the one passed in is taken out.
    return index >= 0 ? listRemoveAt(list, index) : 0;
}

char* HOSTAPI utfDecode(char* text, char16_t** wide)
{
    if (!text) return nullptr;
    // The text is decoded into a string of its own first, because the caller's buffer is
    // overwritten below with the ANSI form. The wide copy, if asked for, is a new block that the
    // caller frees.
    std::u16string decoded = simUtf8ToUtf16(text);
    if (wide) *wide = simmemory::duplicate(decoded);
    std::string ansi = simWideToAnsi(decoded);
    std::memcpy(text, ansi.c_str(), ansi.size() + 1);  // never longer than the UTF-8 form
    return text;
}

char* HOSTAPI utfDecodeCodePage(char* text, int codePage, char16_t** wide)
{
    if (!text) return nullptr;
    std::u16string decoded = simUtf8ToUtf16(text);
    if (wide) *wide = simmemory::duplicate(decoded);
    std::string narrow = simWideToCodePage(codePage, decoded);
    // The buffer is only known to hold the original length, so a longer result is not written and
    // the text stays in UTF-8. The return value is the same pointer either way.
    if (narrow.size() <= std::strlen(text)) std::memcpy(text, narrow.c_str(), narrow.size() + 1);
    return text;
}

char16_t* HOSTAPI utfDecodeW(const char* text) { return text ? simmemory::duplicate(simUtf8ToUtf16(text)) : nullptr; }
char* HOSTAPI utfEncode(const char* text) { return text ? simmemory::duplicate(simUtf16ToUtf8(simAnsiToWide(text))) : nullptr; }

char* HOSTAPI utfEncodeCodePage(int codePage, const char* text)
{
    return text ? simmemory::duplicate(simUtf16ToUtf8(simCodePageToWide(codePage, text))) : nullptr;
}

char* HOSTAPI utfEncodeW(const char16_t* text)
{
    return text ? simmemory::duplicate(simUtf16ToUtf8(std::u16string_view(text, simWideLength(text)))) : nullptr;
}

}  // namespace

namespace simmemory {

// The host's own blocks come from the same functions as the plug-in's, so either side can free
// what the other allocated.
void* allocate(size_t size) { return mmAlloc(size); }
void release(void* block) { mmFree(block); }

size_t liveBlocks()
{
    std::lock_guard<std::mutex> guard(blocksMutex);
    return blocks.size();
}

size_t liveBytes()
{
    std::lock_guard<std::mutex> guard(blocksMutex);
    return liveByteCount;
}

size_t foreignFrees()
{
    std::lock_guard<std::mutex> guard(blocksMutex);
    return foreignFreeCount;
}

void failAllocationsAfter(long long count)
{
    failedAllocationCount.store(0);
    // A negative count is taken as 0, since a negative allocationsLeft means no limit.
    allocationsLeft.store(count < 0 ? 0 : count);
}

// The count of failures is left alone, so it can still be read after the limit is lifted.
void allowAllAllocations() { allocationsLeft.store(-1); }

size_t failedAllocations() { return failedAllocationCount.load(); }

char* duplicate(const std::string& text)
{
    // The extra byte is for the terminator. The size comes from the string object, so zeros inside
    // the text are copied too.
    auto* copy = static_cast<char*>(mmAlloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

char16_t* duplicate(const std::u16string& text)
{
    auto* copy = static_cast<char16_t*>(mmAlloc((text.size() + 1) * sizeof(char16_t)));
    if (copy) std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return copy;
}

void fillMemoryManager(MemoryManagerInterface& out)
{
    out.alloc = mmAlloc;
    out.realloc = mmRealloc;
    out.free = mmFree;
    out.calloc = mmCalloc;
    out.strdup = mmStrdup;
    out.wstrdup = mmWstrdup;
    out.snprintf = mmSnprintf;
    out.snwprintf = mmSnwprintf;
    out.vsnprintf = mmVsnprintf;
    out.vsnwprintf = mmVsnwprintf;
    out.a2uCodePage = mmA2uCodePage;
    out.a2u = mmA2u;
    out.u2aCodePage = mmU2aCodePage;
    out.u2a = mmU2a;
}

void fillListInterface(ListInterface& out)
{
    out.create = listCreate;
    out.destroy = listDestroy;
    out.find = listFind;
    out.getIndex = listGetIndex;
    out.insertAt = listInsertAt;
    out.removeAt = listRemoveAt;
    out.indexOf = listIndexOf;
    out.insertSorted = listInsertSorted;
    out.removeItem = listRemoveItem;
}

void fillUtfInterface(UtfInterface& out)
{
    out.decode = utfDecode;
    out.decodeCodePage = utfDecodeCodePage;
    out.decodeW = utfDecodeW;
    out.encode = utfEncode;
    out.encodeCodePage = utfEncodeCodePage;
    out.encodeW = utfEncodeW;
}

}  // namespace simmemory
