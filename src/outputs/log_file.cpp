// The per-type log file: one line per change or removal, appended; the
// bytes of a line are log_line.cpp's.
#include "outputs/log_file.h"

#include "host/bindings.h"
#include "host/wide_text.h"
#include "options/type_options.h"
#include "outputs/log_line.h"
#include "outputs/template.h"
#include "outputs/text_buffer.h"
#include "platform/platform.h"
#include "tracking/tracked_types.h"

#include <cstring>
#include <mutex>  // std::lock_guard

namespace {

constexpr char LINE_BREAK[] = "\r\n";
constexpr size_t LINE_BREAK_SIZE = sizeof LINE_BREAK - 1;

// Files that a double fault left with part of a line at their end (the disk
// filled inside it and the file could not be cut back): the next line there
// begins with a line break, so it starts a line of its own. Slots, not an
// allocated list: no allocation can fail here. No more files than types.
PlatformMutex cutLinesMutex;
char16_t filesEndingInACutLine[TRACKED_TYPE_COUNT][OPTION_TEXT_SIZE];  // empty: a free slot

char16_t* slotOf(const char16_t* fileName)
{
    for (char16_t* file : filesEndingInACutLine)
        if (file[0] && wideEquals(file, fileName)) return file;
    return nullptr;
}

bool endsInACutLine(const char16_t* fileName)
{
    std::lock_guard<PlatformMutex> guard(cutLinesMutex);
    return slotOf(fileName) != nullptr;
}

void setEndsInACutLine(const char16_t* fileName, bool cut)
{
    std::lock_guard<PlatformMutex> guard(cutLinesMutex);
    char16_t* slot = slotOf(fileName);
    if (!cut) {
        if (slot) slot[0] = 0;
        return;
    }
    if (slot) return;
    for (char16_t* file : filesEndingInACutLine)
        if (!file[0]) slot = file;
    // Every slot taken (file names changed between double faults): the first
    // slot's mark goes, at worst gluing one line to a cut one.
    wideCopy(slot ? slot : filesEndingInACutLine[0], OPTION_TEXT_SIZE, fileName);
}

// Every folder along the path, shortest first; the part before the first
// backslash is the drive and is left alone. Failures are no concern here:
// the open that follows succeeds or fails on its own.
void createFoldersAlong(const char16_t* fileName)
{
    char16_t folder[OPTION_TEXT_SIZE];
    size_t length = 0;
    while (length < OPTION_TEXT_SIZE - 1 && fileName[length]) {
        folder[length] = fileName[length];
        ++length;
    }
    folder[length] = 0;
    bool seenFirst = false;
    for (size_t i = 0; i < length; ++i) {
        if (folder[i] != u'\\') continue;
        if (!seenFirst) {
            seenFirst = true;
            continue;
        }
        folder[i] = 0;
        platformCreateFolders(folder);
        folder[i] = u'\\';
    }
}


void forgetCutLines()
{
    std::lock_guard<PlatformMutex> guard(cutLinesMutex);
    for (char16_t* file : filesEndingInACutLine) file[0] = 0;
}

}  // namespace

void startLogFile() { forgetCutLines(); }

void stopLogFile() { forgetCutLines(); }

bool logFileTakes(const TypeOptions& options, bool isRemoval)
{
    return isRemoval ? options.FileTrackRemoves : options.FileTrackChanges;
}

void writeLogLine(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* const* variables, int count)
{
    std::shared_ptr<const TypeOptions> options = TypeOptionsOf(typeIndex);
    if (!options || !logFileTakes(*options, isRemoval)) return;
    const char16_t* templateText = isRemoval ? options->FileTemplateRemoved : options->FileTemplateChanged;

    TextBuffer line{};
    expandTemplate(line, contact, templateText, variables, count);
    // No text means the host had no memory to give; there is nothing to say.
    if (line.text && mmi.alloc) {
        const size_t breakSize = endsInACutLine(options->FileName) ? LINE_BREAK_SIZE : 0;
        size_t size = breakSize + encodeLogEntry(line.text, line.length, nullptr);
        if (char* bytes = static_cast<char*>(mmi.alloc(size))) {
            std::memcpy(bytes, LINE_BREAK, breakSize);
            encodeLogEntry(line.text, line.length, bytes + breakSize);
            createFoldersAlong(options->FileName);
            // Opened, written and closed in the one call: nothing is held
            // between lines, so a file that failed once is simply tried again
            // with the next line.
            bool partLeft = false;
            if (platformAppendToFile(options->FileName, bytes, size, &partLeft)) setEndsInACutLine(options->FileName, false);
            else if (partLeft) setEndsInACutLine(options->FileName, true);
            mmi.free(bytes);
        }
    }
    textBufferRelease(line);
}
