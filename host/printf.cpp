#include "host/printf.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace refhost {

namespace {

// A directive rebuilt for vsnprintf: '%', flags, width and precision (a '*' replaced by its
// value as digits), the length modifier and the conversion. It lives on the stack; only a
// directive longer than that (a long run of flags) moves to the heap.
class Directive {
public:
    Directive() { text_[0] = '%'; }
    void add(char c) {
        if (spill_.empty() && size_ < kCapacity - 1) {
            text_[size_++] = c;
            return;
        }
        if (spill_.empty()) spill_.assign(text_, size_);
        spill_ += c;
    }
    void add_number(long long value) {
        char digits[24];
        int n = 0;
        unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) add('-');
        while (n > 0) add(digits[--n]);
    }
    const char* c_str() {
        if (!spill_.empty()) return spill_.c_str();
        text_[size_] = '\0';
        return text_;
    }

private:
    static constexpr std::size_t kCapacity = 48;
    char text_[kCapacity];
    std::size_t size_ = 1;
    std::string spill_;
};

// Appends one directive's output. The piece is formatted straight into the end of `out`;
// only a piece longer than the room first given is formatted a second time.
// The last named parameter of a variadic function must not be a reference (va_start on
// it is undefined), so the directive is passed as a plain pointer.
void append_formatted(std::string* out, const char* directive, ...) {
    constexpr std::size_t kRoom = 64;
    va_list args;
    va_start(args, directive);
    va_list copy;
    va_copy(copy, args);
    const std::size_t at = out->size();
    out->resize(at + kRoom);
    const int n = std::vsnprintf(out->data() + at, kRoom + 1, directive, args);
    if (n < 0) {
        out->resize(at);
    } else if (static_cast<std::size_t>(n) <= kRoom) {
        out->resize(at + static_cast<std::size_t>(n));
    } else {
        out->resize(at + static_cast<std::size_t>(n));
        std::vsnprintf(out->data() + at, static_cast<std::size_t>(n) + 1, directive, copy);
    }
    va_end(copy);
    va_end(args);
}

// A directive as parsed: its flags, width and precision. The common conversions are
// written from it directly; the others go through the C library with the rebuilt text.
struct Conversion {
    bool left = false;     // '-'
    bool plus = false;     // '+'
    bool space = false;    // ' '
    bool alternate = false; // '#'
    bool zero = false;     // '0'
    long long width = 0;
    long long precision = -1;  // -1: none
    bool direct = true;    // false: width or precision too large to write here
};

void pad(std::string* out, long long count, char c) {
    if (count > 0) out->append(static_cast<std::size_t>(count), c);
}

// %d %i %u %x %X %o as printf writes them: sign or base prefix, zeros up to the precision
// (or up to the width with the '0' flag and no precision), then the digits, in a field
// of the width.
void write_integer(std::string* out, const Conversion& c, char conversion, unsigned long long magnitude,
                   bool negative) {
    char digits[32];
    int n = 0;
    const unsigned base = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
    const char* symbols = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    for (unsigned long long v = magnitude; v != 0; v /= base) digits[n++] = symbols[v % base];
    char prefix[2];
    int prefix_length = 0;
    if (conversion == 'd' || conversion == 'i') {
        if (negative) prefix[prefix_length++] = '-';
        else if (c.plus) prefix[prefix_length++] = '+';
        else if (c.space) prefix[prefix_length++] = ' ';
    } else if (c.alternate && magnitude != 0 && base == 16) {
        prefix[prefix_length++] = '0';
        prefix[prefix_length++] = conversion;
    }
    // Digits at least as many as the precision; no precision means at least one digit.
    long long least = c.precision < 0 ? 1 : c.precision;
    if (c.alternate && base == 8 && least <= n) least = n + 1;  // octal leads with a 0
    long long zeros = least > n ? least - n : 0;
    long long used = prefix_length + zeros + n;
    if (c.zero && !c.left && c.precision < 0 && used < c.width) {
        zeros += c.width - used;
        used = c.width;
    }
    if (!c.left) pad(out, c.width - used, ' ');
    out->append(prefix, static_cast<std::size_t>(prefix_length));
    pad(out, zeros, '0');
    while (n > 0) *out += digits[--n];
    if (c.left) pad(out, c.width - used, ' ');
}

// %s and %c: the bytes (at most the precision's count for %s) in a field of the width.
void write_bytes(std::string* out, const Conversion& c, const char* text, std::size_t length) {
    const auto used = static_cast<long long>(length);
    if (!c.left) pad(out, c.width - used, ' ');
    out->append(text, length);
    if (c.left) pad(out, c.width - used, ' ');
}

}  // namespace

std::string format_host_text(const char* format, va_list args) {
    std::string out;
    va_list ap;
    va_copy(ap, args);
    append_host_text(&out, format, ap);
    va_end(ap);
    return out;
}

// The arguments are read straight from the caller's list (which the caller may not use
// afterwards): a copy of a list va_start has just written stalls the processor.
void append_host_text(std::string* out, const char* format, va_list ap) {
    if (format == nullptr) return;
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            const char* run = p;
            while (*p != '\0' && *p != '%') ++p;
            out->append(run, p);
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            *out += '%';
            ++p;
            continue;
        }
        if (*p == 'n') {
            *out += '\n';
            ++p;
            continue;
        }
        // '*' values are written into the directive as digits. A negative width is a '-'
        // flag and its magnitude (written as digits it reads the same way); a negative
        // precision counts as no precision at all, so ".*" is dropped.
        // The directive is parsed once; its text for the C library is rebuilt only for
        // a conversion the host does not write itself ('*' values written as digits).
        Conversion c;
        // Widths and precisions of up to 9 digits are written here; longer ones go to
        // the C library, which refuses what does not fit an int.
        constexpr long long kDirectLimit = 999'999'999;
        auto read_count = [&p, &c]() {
            long long value = 0;
            for (; *p >= '0' && *p <= '9'; ++p) {
                if (value <= kDirectLimit) value = value * 10 + (*p - '0');
            }
            if (value > kDirectLimit) c.direct = false;
            return value;
        };
        for (bool flag = true; flag; ++p) {
            switch (*p) {
                case '-': c.left = true; break;
                case '+': c.plus = true; break;
                case ' ': c.space = true; break;
                case '#': c.alternate = true; break;
                case '0': c.zero = true; break;
                default: flag = false; --p; break;
            }
        }
        const char* const flags_end = p;
        bool star_width = false;
        int width_value = 0;
        if (*p == '*') {
            star_width = true;
            width_value = va_arg(ap, int);
            if (width_value < 0) c.left = true;
            c.width = width_value < 0 ? -static_cast<long long>(width_value) : width_value;
            if (c.width > kDirectLimit) c.direct = false;
            ++p;
        } else {
            c.width = read_count();
        }
        const char* const width_end = p;
        bool star_precision = false;
        int precision_value = -1;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                star_precision = true;
                precision_value = va_arg(ap, int);
                if (precision_value >= 0) {
                    c.precision = precision_value;
                    if (c.precision > kDirectLimit) c.direct = false;
                }
                ++p;
            } else {
                c.precision = read_count();
            }
        }
        const char* const precision_end = p;
        auto rebuild = [&]() {
            Directive directive;
            for (const char* q = start + 1; q < flags_end; ++q) directive.add(*q);
            if (star_width) {
                directive.add_number(width_value);
            } else {
                for (const char* q = flags_end; q < width_end; ++q) directive.add(*q);
            }
            if (star_precision) {
                if (precision_value >= 0) {
                    directive.add('.');
                    directive.add_number(precision_value);
                }
            } else {
                for (const char* q = width_end; q < precision_end; ++q) directive.add(*q);
            }
            return directive;
        };
        enum { NONE, HH, H, L, LL, Z, J, T, LD } length = NONE;
        if (p[0] == 'h' && p[1] == 'h') { length = HH; p += 2; }
        else if (*p == 'h') { length = H; ++p; }
        else if (p[0] == 'l' && p[1] == 'l') { length = LL; p += 2; }
        else if (*p == 'l') { length = L; ++p; }
        else if (*p == 'z') { length = Z; ++p; }
        else if (*p == 'j') { length = J; ++p; }
        else if (*p == 't') { length = T; ++p; }
        else if (*p == 'L') { length = LD; ++p; }
        const char conversion = *p;
        if (conversion == '\0') {
            out->append(start);
            break;
        }
        ++p;
        switch (conversion) {
            case 'd':
            case 'i': {
                long long v;
                if (length == LL || length == J) v = va_arg(ap, long long);
                else if (length == L || length == Z || length == T) v = va_arg(ap, long);
                else v = va_arg(ap, int);
                if (length == HH) v = static_cast<signed char>(v);
                if (length == H) v = static_cast<short>(v);
                if (c.direct) {
                    const unsigned long long magnitude =
                        v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
                    write_integer(out, c, conversion, magnitude, v < 0);
                    break;
                }
                Directive directive = rebuild();
                directive.add('l');
                directive.add('l');
                directive.add('d');
                append_formatted(out, directive.c_str(), v);
                break;
            }
            case 'u':
            case 'x':
            case 'X':
            case 'o': {
                unsigned long long v;
                if (length == LL || length == J) v = va_arg(ap, unsigned long long);
                else if (length == L || length == Z || length == T) v = va_arg(ap, unsigned long);
                else v = va_arg(ap, unsigned int);
                if (length == HH) v = static_cast<unsigned char>(v);
                if (length == H) v = static_cast<unsigned short>(v);
                if (c.direct) {
                    write_integer(out, c, conversion, v, false);
                    break;
                }
                Directive directive = rebuild();
                directive.add('l');
                directive.add('l');
                directive.add(conversion);
                append_formatted(out, directive.c_str(), v);
                break;
            }
            case 'c': {
                const int v = va_arg(ap, int);
                if (c.direct && !c.zero && length == NONE) {
                    const char byte = static_cast<char>(static_cast<unsigned char>(v));
                    write_bytes(out, c, &byte, 1);
                    break;
                }
                Directive directive = rebuild();
                directive.add('c');
                append_formatted(out, directive.c_str(), v);
                break;
            }
            case 's': {
                const char* v = va_arg(ap, const char*);
                if (c.direct && !c.zero && length == NONE) {
                    const char* text = v != nullptr ? v : "(null)";
                    const std::size_t n = c.precision < 0 ? std::strlen(text)
                                                          : strnlen(text, static_cast<std::size_t>(c.precision));
                    write_bytes(out, c, text, n);
                    break;
                }
                Directive directive = rebuild();
                directive.add('s');
                append_formatted(out, directive.c_str(), v != nullptr ? v : "(null)");
                break;
            }
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            case 'A': {
                Directive directive = rebuild();
                if (length == LD) {
                    const long double v = va_arg(ap, long double);
                    directive.add('L');
                    directive.add(conversion);
                    append_formatted(out, directive.c_str(), v);
                } else {
                    const double v = va_arg(ap, double);
                    directive.add(conversion);
                    append_formatted(out, directive.c_str(), v);
                }
                break;
            }
            case 'p': {
                const void* v = va_arg(ap, const void*);
                Directive directive = rebuild();
                directive.add('p');
                append_formatted(out, directive.c_str(), v);
                break;
            }
            default:
                out->append(start, p);
                break;
        }
    }
}

}  // namespace refhost
