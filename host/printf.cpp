#include "host/printf.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace refhost {

namespace {

// The last named parameter of a variadic function must not be a reference (va_start on
// it is undefined), so the directive is passed as a plain pointer.
void append_formatted_c(std::string& out, const char* directive, ...) {
    va_list args;
    va_start(args, directive);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, directive, copy);
    va_end(copy);
    if (n > 0) {
        std::string piece(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(piece.data(), piece.size(), directive, args);
        piece.resize(static_cast<std::size_t>(n));
        out += piece;
    }
    va_end(args);
}

template <typename T>
void append_formatted(std::string& out, const std::string& directive, T value) {
    append_formatted_c(out, directive.c_str(), value);
}

}  // namespace

std::string format_host_text(const char* format, va_list args) {
    std::string out;
    if (format == nullptr) return out;
    va_list ap;
    va_copy(ap, args);
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        if (*p == 'n') {
            out += '\n';
            ++p;
            continue;
        }
        std::string directive = "%";
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) directive += *p++;
        int star_width = 0, star_precision = 0;
        bool has_star_width = false, has_star_precision = false;
        if (*p == '*') {
            has_star_width = true;
            star_width = va_arg(ap, int);
            directive += '*';
            ++p;
        } else {
            while (*p >= '0' && *p <= '9') directive += *p++;
        }
        if (*p == '.') {
            directive += *p++;
            if (*p == '*') {
                has_star_precision = true;
                star_precision = va_arg(ap, int);
                directive += '*';
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') directive += *p++;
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
            out.append(start);
            break;
        }
        ++p;
        // Apply '*' values by writing them into the directive as digits. A negative width
        // is a '-' flag and its magnitude (written as digits it reads the same way); a
        // negative precision counts as no precision at all, so ".*" is dropped.
        auto with_stars = [&](std::string s) {
            if (has_star_width) {
                const auto pos = s.find('*');
                s.replace(pos, 1, std::to_string(star_width));
            }
            if (has_star_precision) {
                const auto pos = s.find(".*");
                if (star_precision < 0) {
                    s.erase(pos, 2);
                } else {
                    s.replace(pos + 1, 1, std::to_string(star_precision));
                }
            }
            return s;
        };
        switch (conversion) {
            case 'd':
            case 'i': {
                long long v;
                if (length == LL || length == J) v = va_arg(ap, long long);
                else if (length == L || length == Z || length == T) v = va_arg(ap, long);
                else v = va_arg(ap, int);
                if (length == HH) v = static_cast<signed char>(v);
                if (length == H) v = static_cast<short>(v);
                append_formatted(out, with_stars(directive) + "lld", v);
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
                append_formatted(out, with_stars(directive) + "ll" + conversion, v);
                break;
            }
            case 'c': {
                const int v = va_arg(ap, int);
                append_formatted(out, with_stars(directive) + "c", v);
                break;
            }
            case 's': {
                const char* v = va_arg(ap, const char*);
                append_formatted(out, with_stars(directive) + "s", v != nullptr ? v : "(null)");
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
                    append_formatted(out, with_stars(directive) + "L" + conversion, v);
                } else {
                    const double v = va_arg(ap, double);
                    append_formatted(out, with_stars(directive) + conversion, v);
                }
                break;
            }
            case 'p': {
                const void* v = va_arg(ap, const void*);
                append_formatted(out, with_stars(directive) + "p", v);
                break;
            }
            default:
                out.append(start, p);
                break;
        }
    }
    va_end(ap);
    return out;
}

}  // namespace refhost
