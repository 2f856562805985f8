// How the text of the INTERVALDS option is split: tokens are runs of characters other than
// blanks, parentheses, commas and equal signs, up to the text's NUL; each two tokens make
// an entry (an interval name, then its data set), and only the first ENTRIES_LOOKED_UP
// entries are looked up. Written once: the modules split the option with it, the
// reference host counts the entries for its note on those left out with it.
#pragma once

namespace intervalds_text {

inline constexpr int ENTRIES_LOOKED_UP = 20;

inline bool is_delimiter(char c) { return c == ' ' || c == '(' || c == ')' || c == ',' || c == '='; }

// The next token at or after p: *start is its first character (the NUL at the end when no
// token is left), and its end is returned.
inline const char* next_token(const char* p, const char** start) {
    while (*p != '\0' && is_delimiter(*p)) ++p;
    *start = p;
    while (*p != '\0' && !is_delimiter(*p)) ++p;
    return p;
}

}  // namespace intervalds_text
