// The host's core services: errors, statuses, diagnostics, formatted text, comparison
// and upper-casing, and the failed-allocation size.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/service_support.h"
#include "host/printf.h"

namespace refhost {

namespace {

void svc_set_error(int code, int severity) {
    host().record({EntryKind::Error, severity, code, {}, {}});
}

std::int64_t svc_failed_alloc_size() { return host().failed_alloc_size(); }

void svc_report_out_of_memory(std::int64_t bytes) {
    host().record({EntryKind::OutOfMemory, 0, bytes, {}, {}});
}

void svc_put_status(int zero, int status) {
    host().record({EntryKind::Status, zero, status, {}, {}});
}

void svc_diagnostic_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_host_text(format, args);
    va_end(args);
    host().record({EntryKind::Diagnostic, 0, 0, {}, std::move(text)});
}

void svc_log_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = format_host_text(format, args);
    va_end(args);
    host().record({EntryKind::Log, 0, 0, {}, std::move(text)});
}

// Writes at most `size` characters, no room reserved for a terminator; returns the count.
int svc_snprintf(char* buffer, std::int64_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // One buffer per thread, kept between calls.
    thread_local std::string text;
    text.clear();
    append_host_text(&text, format, args);
    va_end(args);
    if (size <= 0 || buffer == nullptr) return 0;
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size));
    std::memcpy(buffer, text.data(), n);
    return static_cast<int>(n);
}

// Case-sensitive byte comparison over `length` bytes: 0 when equal.
int svc_compare_text(const void* a, const void* b, std::int64_t length) {
    if (length <= 0) return 0;
    const int r = std::memcmp(a, b, static_cast<std::size_t>(length));
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Upper-cases the ASCII letters of a text in place.
void svc_upcase(char* text, std::int64_t length) {
    for (std::int64_t i = 0; i < length; ++i) {
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 32);
    }
}

// Case-insensitive comparison of two blank-padded texts through the host's upper-case
// table: 0 when equal once the shorter is padded with blanks, otherwise the 1-based
// position of the first difference, negative when a sorts first. A null text is empty.
std::int64_t svc_compare_ignore_case(const char* a, std::uint64_t a_length, const char* b,
                                     std::uint64_t b_length, void*) {
    const std::uint8_t* upper = upcase_table();
    if (a == nullptr) a_length = 0;
    if (b == nullptr) b_length = 0;
    const std::uint64_t length = a_length > b_length ? a_length : b_length;
    for (std::uint64_t i = 0; i < length; ++i) {
        const std::uint8_t x = i < a_length ? upper[static_cast<std::uint8_t>(a[i])] : ' ';
        const std::uint8_t y = i < b_length ? upper[static_cast<std::uint8_t>(b[i])] : ' ';
        if (x != y) {
            const auto position = static_cast<std::int64_t>(i + 1);
            return x < y ? -position : position;
        }
    }
    return 0;
}

// Reads a whole text as a decimal integer: an optional sign and at least one digit,
// nothing else (no blanks). 0 with the value; 1 when the text is anything else or does not
// fit 64 bits, the value then untouched.
int svc_text_to_int(const char* text, int length, int, int* state, std::int64_t* value) {
    if (state != nullptr) *state = 0;
    if (text == nullptr || length <= 0 || value == nullptr) return 1;
    int i = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') ++i;
    if (i == length) return 1;
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    for (; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return 1;
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        if (magnitude > (limit - digit) / 10) return 1;
        magnitude = magnitude * 10 + digit;
    }
    *value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return 0;
}

}  // namespace

void install_core_services(ServiceTable& table) {
    HOST_INSTALL(table, host_set_error, svc_set_error);
    HOST_INSTALL(table, host_failed_alloc_size, svc_failed_alloc_size);
    HOST_INSTALL(table, host_report_out_of_memory, svc_report_out_of_memory);
    HOST_INSTALL(table, host_put_status, svc_put_status);
    HOST_INSTALL(table, host_diagnostic_printf, svc_diagnostic_printf);
    HOST_INSTALL(table, host_log_printf, svc_log_printf);
    HOST_INSTALL(table, host_snprintf, svc_snprintf);
    HOST_INSTALL(table, host_compare_text, svc_compare_text);
    HOST_INSTALL(table, host_upcase, svc_upcase);
    HOST_INSTALL(table, host_compare_ignore_case, svc_compare_ignore_case);
    HOST_INSTALL(table, host_text_to_int, svc_text_to_int);
}

}  // namespace refhost
