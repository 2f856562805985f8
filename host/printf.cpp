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

}  // namespace

std::string format_host_text(const char* format, va_list args) {
    std::string out;
    va_list ap;
    va_copy(ap, args);
    append_host_text(&out, format, ap);
    va_end(ap);
    return out;
}

void append_host_text(std::string* out, const char* format, va_list args) {
    if (format == nullptr) return;
    va_list ap;
    va_copy(ap, args);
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
        Directive directive;
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) directive.add(*p++);
        if (*p == '*') {
            directive.add_number(va_arg(ap, int));
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') directive.add(*p++);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                const int precision = va_arg(ap, int);
                if (precision >= 0) {
                    directive.add('.');
                    directive.add_number(precision);
                }
                ++p;
            } else {
                directive.add('.');
                while (*p >= '0' && *p <= '9') directive.add(*p++);
            }
        }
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
                directive.add('l');
                directive.add('l');
                directive.add(conversion);
                append_formatted(out, directive.c_str(), v);
                break;
            }
            case 'c': {
                const int v = va_arg(ap, int);
                directive.add('c');
                append_formatted(out, directive.c_str(), v);
                break;
            }
            case 's': {
                const char* v = va_arg(ap, const char*);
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
                directive.add('p');
                append_formatted(out, directive.c_str(), v);
                break;
            }
            default:
                out->append(start, p);
                break;
        }
    }
    va_end(ap);
}

}  // namespace refhost
