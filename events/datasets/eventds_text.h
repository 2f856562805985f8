// How the text of the EVENTDS option is split: a leading "(" and a trailing ")" belong to
// no token, blanks separate tokens, NODEFAULTS and DEFAULTS (exactly so) are keywords, and
// every other token names a data set (libref.member or a member alone, split as
// split_data_set_reference splits it). Written once: the event engine opens the data sets
// it names with it, the reference host notes with it the names that no data set can have.
#pragma once

#include <cstddef>
#include <cstring>

// What a token of EVENTDS is (next_eventds_token, eventds_text::next_token).
enum EventdsToken : int {
    EVENTDS_TOKEN_NONE = -1,  // no token before the end (or no text to scan)
    EVENTDS_TOKEN_DEFAULTS = 0,
    EVENTDS_TOKEN_NODEFAULTS = 1,
    EVENTDS_TOKEN_DATA_SET = 2,
};

namespace eventds_text {

inline bool is_word(const char* token, int length, const char* word) {
    const std::size_t n = std::strlen(word);
    return length >= 0 && static_cast<std::size_t>(length) == n && std::memcmp(token, word, n) == 0;
}

// The next token of the value's n characters at or after index `start` (0 for the first):
// its kind, with *first and *last its first and last indexes; EVENTDS_TOKEN_NONE when no
// token starts before the end.
inline int next_token(const char* value, int n, int start, int* first, int* last) {
    const int begin = n > 0 && value[0] == '(' ? 1 : 0;
    const int end = n > begin && value[n - 1] == ')' ? n - 1 : n;
    int i = start > begin ? start : begin;
    while (i < end && value[i] == ' ') ++i;
    if (i >= end) return EVENTDS_TOKEN_NONE;
    int j = i;
    while (j < end && value[j] != ' ') ++j;
    *first = i;
    *last = j - 1;
    if (is_word(value + i, j - i, "NODEFAULTS")) return EVENTDS_TOKEN_NODEFAULTS;
    if (is_word(value + i, j - i, "DEFAULTS")) return EVENTDS_TOKEN_DEFAULTS;
    return EVENTDS_TOKEN_DATA_SET;
}

}  // namespace eventds_text
