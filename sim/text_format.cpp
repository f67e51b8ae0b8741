// Bounded printf-style formatting of the simulated host. Each conversion is
// handled on its own (integers here, floating point through snprintf), so no
// format, width or precision can overflow the output, and %n never writes.
#if defined(__MINGW32__) && !defined(__USE_MINGW_ANSI_STDIO)
#define __USE_MINGW_ANSI_STDIO 1  // C99 snprintf: two-digit exponents
#endif

#include "text_format.h"

#include "text_convert.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <type_traits>

namespace {

// Digits of a double's exact value end well before this many places, so larger
// precisions only add zeros, which are emitted without asking snprintf.
const int kMaxFloatPrecision = 1100;

// Length modifiers as parsed. None means that no modifier was written, while I, I32 and I64 are
// the Windows spellings and W is accepted for text and characters only.
enum class Length { None, Hh, H, L, Ll, Z, J, T, I, I32, I64, W };
// Invalid is the default kind, so a sequence that ends early or fails classification takes no
// argument and is printed as written.
enum class Kind { Invalid, Percent, Signed, Unsigned, Float, Pointer, Char, Text };

// What stands between the '%' and its argument. Widths and precisions written as '*' are only
// marked here; fetchStars later replaces them with values from the argument list.
struct Directive {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    bool widthStar = false;
    bool precisionStar = false;
    // Zero means no minimum width. The value stays non-negative, from parseDigits or from
    // fetchStars, and padFor relies on that when it casts to size_t.
    int width = 0;
    int precision = -1;  // -1: not given
    Length length = Length::None;
    char conversion = 0;  // 0 when missing or not ASCII
};

struct Parsed {
    Directive item;
    Kind kind = Kind::Invalid;
    bool wideArg = false;  // for Char and Text: the argument is UTF-16
    // The '%' itself is not counted, so a caller that still points at it must move on by size + 1.
    // A lone '%' at the end of the format gives 0.
    size_t size = 0;       // units of the sequence after the '%'
};

// The va_list lives in a struct so helpers can consume it by reference on
// every ABI (it is an array type on x86_64, a pointer on i686).
struct ArgList {
    va_list ap;
};

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Returns 0 for anything outside ASCII. The test comes before the narrowing, otherwise U+0164
// would be cut to 0x64 and taken for the conversion 'd'. The unsigned cast makes a negative char
// such as 0xE9 compare as 233.
template <typename CharT>
char asciiOf(CharT c)
{
    const auto unit = static_cast<std::make_unsigned_t<CharT>>(c);
    return unit < 0x80 ? static_cast<char>(unit) : 0;
}

template <typename CharT>
bool isDigit(CharT c) { return c >= CharT('0') && c <= CharT('9'); }

// Reads decimal digits, saturating at INT_MAX instead of overflowing.
template <typename CharT>
int parseDigits(const CharT* s, size_t& i)
{
    int value = 0;
    for (; isDigit(s[i]); ++i) {
        const int digit = s[i] - CharT('0');
        // The bound is tested before multiplying. With value 214748364, digit 7 still fits and
        // gives 2147483647, while digit 8 lowers the bound to 214748363 and saturates. Once at
        // INT_MAX the value stays there, but the remaining digits are still consumed.
        value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
    }
    return value;
}

// Flags may repeat and come in any order. On return i rests on the first unit that is not a flag,
// which may be the terminator.
template <typename CharT>
void parseFlags(const CharT* s, size_t& i, Directive& item)
{
    for (;; ++i) {
        switch (asciiOf(s[i])) {
        case '-': item.left = true; break;
        case '+': item.plus = true; break;
        case ' ': item.space = true; break;
        case '#': item.alt = true; break;
        case '0': item.zero = true; break;
        default: return;
        }
    }
}

template <typename CharT>
Length parseLength(const CharT* s, size_t& i)
{
    const char c = asciiOf(s[i]);
    // The following unit is read only when the current one is not the terminator, so lookahead
    // never goes past the end of the format. The 'I' case is guarded alike: the third unit is read
    // only after the second matched.
    const char next = c ? asciiOf(s[i + 1]) : 0;
    switch (c) {
    case 'h': i += next == 'h' ? 2 : 1; return next == 'h' ? Length::Hh : Length::H;
    case 'l': i += next == 'l' ? 2 : 1; return next == 'l' ? Length::Ll : Length::L;
    case 'z': ++i; return Length::Z;
    case 'j': ++i; return Length::J;
    case 't': ++i; return Length::T;
    case 'w': ++i; return Length::W;
    case 'I':
        if (next == '6' && asciiOf(s[i + 2]) == '4') { i += 3; return Length::I64; }
        if (next == '3' && asciiOf(s[i + 2]) == '2') { i += 3; return Length::I32; }
        ++i;
        return Length::I;
    default: return Length::None;
    }
}

bool isIntegerLength(Length length) { return length != Length::W; }

// %s/%c take the format's own width, %S/%C the other one; h and l/w force it.
bool textArgument(Length length, bool upper, bool wideFormat, bool& wideArg)
{
    switch (length) {
    // Acts as an exclusive or: narrow %s and wide %S take narrow text, narrow %S and wide %s take
    // UTF-16.
    case Length::None: wideArg = wideFormat != upper; return true;
    case Length::H: wideArg = false; return true;
    case Length::L:
    case Length::W: wideArg = true; return true;
    default: return false;
    }
}

// Only a bare "%%" counts as a percent sign. Something like "%5%" or "%*%" is invalid, so it is
// copied whole and its star takes no argument.
bool isPlain(const Directive& s)
{
    return !s.left && !s.plus && !s.space && !s.alt && !s.zero && !s.widthStar
        && !s.precisionStar && s.width == 0 && s.precision < 0 && s.length == Length::None;
}

Kind classify(const Directive& item, bool wideFormat, bool& wideArg)
{
    switch (item.conversion) {
    case 'd': case 'i':
        return isIntegerLength(item.length) ? Kind::Signed : Kind::Invalid;
    case 'u': case 'x': case 'X': case 'o':
        return isIntegerLength(item.length) ? Kind::Unsigned : Kind::Invalid;
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G':
        // The l modifier changes nothing for floating point: the argument is fetched as a double
        // either way.
        return item.length == Length::None || item.length == Length::L ? Kind::Float : Kind::Invalid;
    case 'p':
        return item.length == Length::None ? Kind::Pointer : Kind::Invalid;
    case 'c': case 'C':
        if (!textArgument(item.length, item.conversion == 'C', wideFormat, wideArg))
            return Kind::Invalid;
        return Kind::Char;
    case 's': case 'S':
        if (!textArgument(item.length, item.conversion == 'S', wideFormat, wideArg))
            return Kind::Invalid;
        return Kind::Text;
    case '%':
        return isPlain(item) ? Kind::Percent : Kind::Invalid;
    default:
        return Kind::Invalid;  // includes %n
    }
}

// Parses the sequence that follows a '%' without touching any argument, so an
// invalid sequence can be copied verbatim with the argument list untouched.
template <typename CharT>
Parsed parseDirective(const CharT* s, bool wideFormat)
{
    Parsed parsed;
    Directive& item = parsed.item;
    size_t i = 0;
    // Flags must be parsed before the width so that a leading zero is taken as a flag: "%05d"
    // gives zero = true and width 5, not width 05.
    parseFlags(s, i, item);
    if (s[i] == CharT('*')) {
        item.widthStar = true;
        ++i;
    } else {
        item.width = parseDigits(s, i);
    }
    if (s[i] == CharT('.')) {
        ++i;
        if (s[i] == CharT('*')) {
            item.precisionStar = true;
            ++i;
        } else {
            // A dot without digits yields precision 0, not "not given", because parseDigits
            // returns 0 when it finds none.
            item.precision = parseDigits(s, i);
        }
    }
    item.length = parseLength(s, i);
    if (s[i] == 0) {
        // The terminator is left out of the size, so the caller's scan lands on it and stops
        // instead of stepping over it.
        parsed.size = i;
        return parsed;
    }
    item.conversion = asciiOf(s[i]);
    parsed.size = i + 1;
    parsed.kind = classify(item, wideFormat, parsed.wideArg);
    return parsed;
}

// Tells whether the promoted argument is larger than an int on this target. The hh and h forms
// fall to the default because such values are passed as int. These cases must agree with
// fetchSigned and fetchUnsigned, or signatures would no longer describe what is really consumed.
bool integerArgIsWide(Length length)
{
    switch (length) {
    case Length::L: return sizeof(long) > sizeof(int);
    case Length::Ll:
    case Length::I64: return true;
    case Length::Z:
    case Length::I: return sizeof(size_t) > sizeof(int);
    case Length::J: return sizeof(intmax_t) > sizeof(int);
    case Length::T: return sizeof(ptrdiff_t) > sizeof(int);
    default: return false;
    }
}

char signatureKind(const Parsed& parsed)
{
    switch (parsed.kind) {
    case Kind::Signed:
    case Kind::Unsigned: return integerArgIsWide(parsed.item.length) ? 'I' : 'i';
    case Kind::Float: return 'd';
    case Kind::Pointer: return 'p';
    // Both character widths share one letter, since either is passed as a promoted int.
    case Kind::Char: return 'c';
    case Kind::Text: return parsed.wideArg ? 'w' : 'n';
    default: return 0;
    }
}

// Walks the format with the same parser as formatTo, so both agree on where each sequence ends. A
// narrow "%-*.*s %d" gives "**ni"; a null format gives an empty signature.
template <typename CharT>
std::string signatureOf(const CharT* format, bool wideFormat)
{
    std::string signature;
    if (!format)
        return signature;
    for (const CharT* p = format; *p;) {
        if (*p++ != CharT('%'))
            continue;
        const Parsed parsed = parseDirective(p, wideFormat);
        // Skipping the whole sequence, even one without an argument, keeps the second '%' of "%%d"
        // from being read as the start of a new conversion.
        p += parsed.size;
        const char kind = signatureKind(parsed);
        // This check precedes the stars because an invalid sequence such as "%*n" takes no
        // arguments at all, not even its width.
        if (!kind)
            continue;
        if (parsed.item.widthStar)
            signature += '*';
        if (parsed.item.precisionStar)
            signature += '*';
        signature += kind;
    }
    return signature;
}

// Output bounded by count; once a unit does not fit, everything after is dropped.
template <typename CharT>
struct Sink {
    CharT* out;
    // Capacity in units including the terminator. It must be at least 1, which formatTo checks,
    // because finish() writes a terminator even when nothing else fits.
    size_t count;
    size_t length = 0;
    bool cut = false;

    void put(CharT c)
    {
        // One unit is held back for the terminator: a count of 4 accepts three units and the
        // fourth sets cut. Thus length stays below count and finish() can index out[length].
        if (length + 1 < count)
            out[length++] = c;
        else
            cut = true;
    }
    void repeat(CharT c, size_t n)
    {
        // Stopping at the cut bounds the work by the buffer size, so a width of INT_MAX does not
        // loop two billion times for a small buffer.
        for (; n > 0 && !cut; --n)
            put(c);
    }
    template <typename SrcT>
    void units(const SrcT* s, size_t n)
    {
        // Widening goes through the unsigned type, otherwise a negative char such as 0xE9 would
        // turn into 0xFFE9 instead of 0x00E9.
        for (size_t i = 0; i < n && !cut; ++i)
            put(static_cast<CharT>(static_cast<std::make_unsigned_t<SrcT>>(s[i])));
    }
    void ascii(std::string_view s) { units(s.data(), s.size()); }

    int finish()
    {
        // Half a surrogate pair is worse than one character less.
        if constexpr (std::is_same_v<CharT, char16_t>) {
            // Only a cut can split a pair here. A high surrogate at the end of complete output
            // came from the input and is kept.
            if (cut && length > 0 && isHighSurrogate(out[length - 1]))
                --length;
        }
        out[length] = 0;
        if (cut || length > size_t(INT_MAX))
            return -1;
        return static_cast<int>(length);
    }
};

size_t padFor(const Directive& item, size_t total)
{
    return size_t(item.width) > total ? size_t(item.width) - total : 0;
}

// A number as sign/prefix, leading zeros, digits, trailing zeros and a tail
// (the exponent); zeros are counts so huge precisions cost no memory.
struct NumberParts {
    // The views own nothing, so the buffers behind them must live until putNumber returns.
    std::string_view prefix;
    size_t zeros = 0;
    std::string_view digits;
    size_t extraZeros = 0;
    std::string_view tail;
};

// Zero padding goes between the prefix and the digits, so "%06d" with -42 has total 3 and pad 3
// and gives "-00042". Left alignment overrides it: the same pad then becomes spaces at the end.
template <typename CharT>
void putNumber(Sink<CharT>& sink, const Directive& item, const NumberParts& n, bool zeroPad)
{
    const size_t total = n.prefix.size() + n.zeros + n.digits.size() + n.extraZeros + n.tail.size();
    const size_t pad = padFor(item, total);
    if (!item.left && !zeroPad)
        sink.repeat(CharT(' '), pad);
    sink.ascii(n.prefix);
    sink.repeat(CharT('0'), n.zeros + (!item.left && zeroPad ? pad : 0));
    sink.ascii(n.digits);
    sink.repeat(CharT('0'), n.extraZeros);
    sink.ascii(n.tail);
    if (item.left)
        sink.repeat(CharT(' '), pad);
}

// Fills the buffer from its end, as the lowest digit comes out first. The returned view points
// into the caller's buffer. The do-while makes zero yield "0" instead of nothing.
std::string_view toDigits(uintmax_t value, unsigned base, bool upper, char (&buffer)[64])
{
    const char* digitChars = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    size_t start = sizeof buffer;
    do {
        buffer[--start] = digitChars[value % base];
        value /= base;
    } while (value != 0);
    return std::string_view(buffer + start, sizeof buffer - start);
}

template <typename CharT>
void putInteger(Sink<CharT>& sink, const Directive& item, uintmax_t magnitude, bool negative, bool isSigned)
{
    const char conv = item.conversion;
    const unsigned base = conv == 'o' ? 8 : (conv == 'x' || conv == 'X') ? 16 : 10;
    char buffer[64];
    NumberParts parts;
    parts.digits = toDigits(magnitude, base, conv == 'X', buffer);
    // An explicit precision of 0 prints a zero value as no digits at all; a sign or padding may
    // still appear.
    if (item.precision == 0 && magnitude == 0)
        parts.digits = std::string_view();
    // For integers the precision is a minimum digit count: "%.5d" with 42 gets three leading zeros
    // and prints 00042.
    if (item.precision > 0 && size_t(item.precision) > parts.digits.size())
        parts.zeros = size_t(item.precision) - parts.digits.size();
    if (isSigned)
        parts.prefix = negative ? "-" : item.plus ? "+" : item.space ? " " : "";
    if (item.alt && base == 16 && magnitude != 0)
        parts.prefix = conv == 'X' ? "0X" : "0x";
    // The octal '#' form guarantees one leading zero but never adds a second: 8 prints as 010, 0
    // stays 0, and "%#.0o" with 0, whose digits were just removed, gets its single 0 back here.
    if (item.alt && base == 8 && parts.zeros == 0 && (parts.digits.empty() || parts.digits[0] != '0'))
        parts.zeros = 1;
    // A given precision disables the 0 flag, so "%08.3d" with 5 is padded with five spaces before
    // 005.
    putNumber(sink, item, parts, item.zero && item.precision < 0);
}

// The type read must match what the caller passed, or every later argument is misread. Types
// narrower than int arrive as int and are cut back here, so %hhd with 200 gives -56.
intmax_t fetchSigned(ArgList& args, Length length)
{
    switch (length) {
    case Length::Hh: return static_cast<signed char>(va_arg(args.ap, int));
    case Length::H: return static_cast<short>(va_arg(args.ap, int));
    case Length::L: return va_arg(args.ap, long);
    case Length::Ll:
    case Length::I64: return va_arg(args.ap, long long);
    case Length::Z:
    case Length::I: return static_cast<std::make_signed_t<size_t>>(va_arg(args.ap, size_t));
    case Length::J: return va_arg(args.ap, intmax_t);
    case Length::T: return va_arg(args.ap, ptrdiff_t);
    default: return va_arg(args.ap, int);
    }
}

uintmax_t fetchUnsigned(ArgList& args, Length length)
{
    switch (length) {
    case Length::Hh: return static_cast<unsigned char>(va_arg(args.ap, int));
    case Length::H: return static_cast<unsigned short>(va_arg(args.ap, int));
    case Length::L: return va_arg(args.ap, unsigned long);
    case Length::Ll:
    case Length::I64: return va_arg(args.ap, unsigned long long);
    case Length::Z:
    case Length::I: return va_arg(args.ap, size_t);
    case Length::J: return va_arg(args.ap, uintmax_t);
    // The cast to the unsigned type of the same size comes before widening to uintmax_t. Without
    // it, a negative value on a 32-bit target would be sign-extended to 16 hex digits instead of
    // 8.
    case Length::T: return static_cast<std::make_unsigned_t<ptrdiff_t>>(va_arg(args.ap, ptrdiff_t));
    default: return va_arg(args.ap, unsigned);
    }
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// snprintf is asked only for the sign, digits and exponent; width and zero
// padding are applied by putNumber, infinities and NaNs are spelled here.
template <typename CharT>
void putFloat(Sink<CharT>& sink, const Directive& item, double value)
{
    const char conv = item.conversion;
    const bool upper = conv == 'E' || conv == 'F' || conv == 'G';
    NumberParts parts;
    if (!std::isfinite(value)) {
        parts.prefix = std::signbit(value) ? "-" : item.plus ? "+" : item.space ? " " : "";
        parts.digits = std::isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        // Zero padding is refused for these words, so "%05f" with infinity gives two spaces and
        // inf.
        putNumber(sink, item, parts, false);
        return;
    }
    const int precision = item.precision < 0 ? 6 : item.precision;
    const int asked = precision < kMaxFloatPrecision ? precision : kMaxFloatPrecision;
    char format[16];
    // The longest result, such as "%+ #.1100e", takes 10 characters and fits the 16-byte buffer
    // because the precision was capped first. The conversion is passed in lower case; the text is
    // raised to upper case afterwards, exponent letter included.
    snprintf(format, sizeof format, "%%%s%s%s.%d%c", item.plus ? "+" : "", item.space ? " " : "",
             item.alt ? "#" : "", asked, lowerAscii(conv));
    // The first call only measures, since %f of a large double can need hundreds of digits. The
    // extra unit in the string holds snprintf's terminator and is trimmed off afterwards.
    const int size = snprintf(nullptr, 0, format, value);
    // Also ensures that body[0] below has a character to look at.
    if (size <= 0)
        return;
    std::string text(size_t(size) + 1, '\0');
    snprintf(&text[0], text.size(), format, value);
    text.resize(size_t(size));
    if (upper) {
        for (char& c : text)
            c = upperAscii(c);
    }

    std::string_view body(text);
    // The sign is split off so that padding zeros land behind it: "%08.2f" with -3.5 gives
    // -0003.50.
    if (body[0] == '-' || body[0] == '+' || body[0] == ' ') {
        parts.prefix = body.substr(0, 1);
        body.remove_prefix(1);
    }
    // The exponent is split off because the zeros beyond the cap belong before it: "%.1102e"
    // prints 1100 places from snprintf, two more zeros, then the exponent. Without an exponent,
    // substr takes the whole body as digits.
    const size_t exponent = body.find_first_of("eE");
    parts.digits = body.substr(0, exponent);
    if (exponent != std::string_view::npos)
        parts.tail = body.substr(exponent);
    // %g drops trailing zeros unless '#' is given, so only then are they owed.
    if (precision > asked && (lowerAscii(conv) != 'g' || item.alt))
        parts.extraZeros = size_t(precision - asked);
    putNumber(sink, item, parts, item.zero);
}

// Here n counts output units, so the width is measured after any conversion. Text is padded with
// spaces only; the 0 flag has no effect.
template <typename CharT>
void putText(Sink<CharT>& sink, const Directive& item, const CharT* text, size_t n)
{
    const size_t pad = padFor(item, n);
    if (!item.left)
        sink.repeat(CharT(' '), pad);
    sink.units(text, n);
    if (item.left)
        sink.repeat(CharT(' '), pad);
}

// Inserts text of either width, converting through the ANSI code page.
template <typename CharT, typename SrcT>
void putConverted(Sink<CharT>& sink, const Directive& item, const SrcT* text, size_t n)
{
    // The branches are resolved at compile time, since each one compiles only for its own pair of
    // types. The converted string stays alive until putText has copied it.
    if constexpr (std::is_same_v<CharT, SrcT>) {
        putText(sink, item, text, n);
    } else if constexpr (std::is_same_v<CharT, char>) {
        const std::string converted = simWideToAnsi(std::u16string_view(text, n));
        putText(sink, item, converted.data(), converted.size());
    } else {
        const std::u16string converted = simAnsiToWide(std::string_view(text, n));
        putText(sink, item, converted.data(), converted.size());
    }
}

// Length of the argument, reading no further than the precision allows (the
// text need not be terminated then); a pair is not split by the limit.
template <typename SrcT>
size_t argumentLength(const SrcT* text, int precision)
{
    size_t n = 0;
    if (precision < 0) {
        while (text[n] != 0)
            ++n;
        return n;
    }
    // The limit is tested before the unit is read; in the other order an unterminated text of
    // exactly that length would be read one unit too far.
    while (n < size_t(precision) && text[n] != 0)
        ++n;
    if constexpr (std::is_same_v<SrcT, char16_t>) {
        // When the limit falls right after a high surrogate, that unit is dropped without looking
        // at the next one, which may lie outside the text. Precision 3 on two letters and a pair
        // therefore gives 2.
        if (n == size_t(precision) && n > 0 && isHighSurrogate(text[n - 1]))
            --n;
    }
    return n;
}

template <typename CharT, typename SrcT>
void putTextArgument(Sink<CharT>& sink, const Directive& item, const SrcT* text, const SrcT* nullText)
{
    // The placeholder passes through the same length limit as real text, so "%.3s" with a null
    // pointer prints "(nu".
    if (!text)
        text = nullText;
    putConverted(sink, item, text, argumentLength(text, item.precision));
}

// The length is passed as 1 instead of being searched for, so a zero character is written and
// counted like any other. Precision is ignored; width still applies.
template <typename CharT>
void putCharArgument(Sink<CharT>& sink, const Directive& item, bool wideArg, int value)
{
    if (wideArg) {
        const char16_t c = static_cast<char16_t>(value);
        putConverted(sink, item, &c, 1);
    } else {
        const char c = static_cast<char>(value);
        putConverted(sink, item, &c, 1);
    }
}

// Must run before the value itself is fetched, because the arguments come in the order width,
// precision, value.
void fetchStars(ArgList& args, Directive& item)
{
    if (item.widthStar) {
        const int width = va_arg(args.ap, int);
        if (width < 0)
            item.left = true;
        // A negative width means left alignment with its absolute value: -5 becomes left and 5.
        // INT_MIN has no positive counterpart in an int, so it is clamped instead of negated.
        item.width = width >= 0 ? width : width == INT_MIN ? INT_MAX : -width;
    }
    if (item.precisionStar) {
        const int precision = va_arg(args.ap, int);
        // A negative precision argument counts as not given, so text is printed in full and
        // floating point falls back to 6 places.
        item.precision = precision < 0 ? -1 : precision;
    }
}

template <typename CharT>
void convertOne(Sink<CharT>& sink, Parsed& parsed, ArgList& args)
{
    Directive& item = parsed.item;
    fetchStars(args, item);
    switch (parsed.kind) {
    case Kind::Percent:
        sink.put(CharT('%'));
        break;
    case Kind::Signed: {
        const intmax_t value = fetchSigned(args, item.length);
        // Negation is done in unsigned arithmetic because the smallest intmax_t cannot be negated
        // as a signed value; here it correctly yields 2 to the power 63.
        const uintmax_t magnitude = value < 0 ? uintmax_t(0) - uintmax_t(value) : uintmax_t(value);
        putInteger(sink, item, magnitude, value < 0, true);
        break;
    }
    case Kind::Unsigned:
        putInteger(sink, item, fetchUnsigned(args, item.length), false, false);
        break;
    case Kind::Float:
        putFloat(sink, item, va_arg(args.ap, double));
        break;
    case Kind::Pointer: {
        // Windows style: all hex digits of the pointer, upper case, no prefix.
        Directive hex;
        hex.conversion = 'X';
        hex.width = item.width;
        hex.left = item.left;
        // The fixed precision supplies the leading zeros: 0x1A2B prints as 0000000000001A2B with
        // 8-byte pointers. From the original directive only width and left alignment are carried
        // over; a starred precision has been consumed but is not used.
        hex.precision = int(sizeof(void*) * 2);
        const auto value = reinterpret_cast<uintptr_t>(va_arg(args.ap, const void*));
        putInteger(sink, hex, value, false, false);
        break;
    }
    case Kind::Char:
        putCharArgument(sink, item, parsed.wideArg, va_arg(args.ap, int));
        break;
    case Kind::Text:
        if (parsed.wideArg)
            putTextArgument(sink, item, va_arg(args.ap, const char16_t*), u"(null)");
        else
            putTextArgument(sink, item, va_arg(args.ap, const char*), "(null)");
        break;
    case Kind::Invalid:
        break;
    }
}

// Copies plain units and hands each sequence to convertOne until the format ends or the sink is
// full. A null format acts as an empty one and returns 0; a null buffer or zero count returns -1
// before anything is written.
template <typename CharT>
int formatTo(CharT* out, size_t count, const CharT* format, va_list args)
{
    if (count == 0 || !out)
        return -1;
    const bool wideFormat = std::is_same_v<CharT, char16_t>;
    static const CharT empty[1] = {};
    Sink<CharT> sink{out, count};
    ArgList list;
    // Working on a copy leaves the caller's list where it was and gives the helpers a struct
    // member they can advance by reference. The copy needs its own va_end, which the single exit
    // from the loop guarantees.
    va_copy(list.ap, args);
    // Stopping at a cut also means that the remaining arguments are never fetched.
    for (const CharT* p = format ? format : empty; *p && !sink.cut;) {
        if (*p != CharT('%')) {
            sink.put(*p++);
            continue;
        }
        Parsed parsed = parseDirective(p + 1, wideFormat);
        if (parsed.kind == Kind::Invalid)
            sink.units(p, parsed.size + 1);  // verbatim, no argument taken
        else
            convertOne(sink, parsed, list);
        p += parsed.size + 1;
    }
    va_end(list.ap);
    return sink.finish();
}

} // namespace

int simFormatNarrow(char* out, size_t count, const char* format, va_list args)
{
    return formatTo(out, count, format, args);
}

int simFormatWide(char16_t* out, size_t count, const char16_t* format, va_list args)
{
    return formatTo(out, count, format, args);
}

int simFormatNarrowV(char* out, size_t count, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is stored so that va_end can run before returning.
    const int result = simFormatNarrow(out, count, format, args);
    va_end(args);
    return result;
}

int simFormatWideV(char16_t* out, size_t count, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = simFormatWide(out, count, format, args);
    va_end(args);
    return result;
}

// The rules for %s and %c come from wideFormat, not from the character type of the string: a
// narrow "%s" gives 'w' when wideFormat is true and 'n' when it is false.
std::string simFormatSignature(const char* format, bool wideFormat)
{
    return signatureOf(format, wideFormat);
}

std::string simFormatSignature(const char16_t* format, bool wideFormat)
{
    return signatureOf(format, wideFormat);
}
