// A growable wide-text buffer whose storage comes from the host's memory
// manager, so that a filled buffer can be handed to the host as it is.
#pragma once

// Create it zero-filled ({}) and give it back with textBufferRelease.
struct TextBuffer {
    unsigned length;    // characters held, without a terminator
    char16_t* text;     // null until the first growth
    unsigned capacity;  // characters the storage can hold
};

// Grows to the next multiple of 256 above n when the capacity is below n;
// never shrinks. A failed allocation leaves the buffer as it was.
void textBufferReserve(TextBuffer& buffer, unsigned n);
// Appends `length` characters of `text`; a negative length (-1) takes the
// text's own length. Room for a terminator is kept, none is written.
void textBufferAppend(TextBuffer& buffer, const char16_t* text, int length);
// Replaces [start, end) with `text` (a negative length: its own length, a
// null text: nothing). start and end are clamped to the held text and end is
// raised to start. Returns the new length. `text` must not point into the
// buffer: growing may move the storage.
unsigned textBufferReplaceRange(TextBuffer& buffer, unsigned start, unsigned end, const char16_t* text, int length);
// Writes the terminator at `length` once there is storage.
void textBufferTerminate(TextBuffer& buffer);
// Empties the text and keeps the storage.
void textBufferClear(TextBuffer& buffer);
// Frees the storage and zeroes every field.
void textBufferRelease(TextBuffer& buffer);
