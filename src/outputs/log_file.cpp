// The per-type log file: one line per change or removal, appended; the
// bytes of a line are log_line.cpp's.
#include "outputs/outputs.h"

#include "host/bindings.h"
#include "options/type_options.h"
#include "outputs/log_line.h"
#include "outputs/template.h"
#include "outputs/text_buffer.h"
#include "platform/platform.h"

#include <cstring>

namespace {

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

}  // namespace

void writeLogLine(ContactHandle contact, int typeIndex, bool isRemoval, const char16_t* const* variables, int count)
{
    std::shared_ptr<const TypeOptions> options = typeOptionsOf(typeIndex);
    if (!options) return;
    if (!(isRemoval ? options->FileTrackRemoves : options->FileTrackChanges)) return;
    const char16_t* templateText = isRemoval ? options->FileTemplateRemoved : options->FileTemplateChanged;

    TextBuffer line{};
    expandTemplate(line, contact, templateText, variables, count);
    // No text means the host had no memory to give; there is nothing to say.
    if (line.text && mmi.alloc) {
        size_t size = encodeLogEntry(line.text, line.length, nullptr);
        if (char* bytes = static_cast<char*>(mmi.alloc(size))) {
            encodeLogEntry(line.text, line.length, bytes);
            createFoldersAlong(options->FileName);
            // Opened, written and closed in the one call: nothing is held
            // between lines, so a file that failed once is simply tried again
            // with the next line.
            platformAppendToFile(options->FileName, bytes, size);
            mmi.free(bytes);
        }
    }
    textBufferRelease(line);
}
