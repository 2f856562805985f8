// The host's printf-style formatting for its diagnostic writer, log and snprintf.
#pragma once

#include <cstdarg>
#include <string>

namespace refhost {

// Formats like printf with the conversions d i u x X o c s f F e E g G p and %%, with
// flags, widths and precisions (also '*'), and the length modifiers h hh l ll z j t L.
// "%n" is read as a line break and consumes no argument: nothing is ever written through
// an argument. A conversion the host does not know is copied as it stands.
std::string format_host_text(const char* format, va_list args);

// The same, appended to *out in one pass: a caller that keeps *out formats without
// allocating once it has grown to its longest text. The arguments are read from `args`
// itself, which the caller may only end afterwards.
void append_host_text(std::string* out, const char* format, va_list args);

}  // namespace refhost
