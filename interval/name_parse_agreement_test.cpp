// The parser against the plain grammar it was written from: the same status and the same
// record, byte for byte, for names of every shape, in both text editions, under the
// host's settings that change how a name reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/testing/bound_host.h"
#include "host/datasets.h"
#include "interval/interval_kinds.h"
#include "interval/interval_names.h"
#include "interval/testing/reference_name_grammar.h"
#include "interval/wide_interval.h"

namespace {

// Compares the two parses of one name; returns false (after reporting) when they differ.
bool same_narrow_parse(const std::string& name) {
    IntervalSpec fast;
    IntervalSpec plain;
    std::memset(&fast, 0x5A, sizeof fast);
    std::memset(&plain, 0x5A, sizeof plain);
    const int length = static_cast<int>(name.size());
    const int fast_status = parse_interval_name(name.data(), length, &fast);
    const int plain_status = reference_parse_interval_name(name.data(), length, &plain);
    if (fast_status == plain_status && std::memcmp(&fast, &plain, sizeof fast) == 0) return true;
    ADD_FAILURE() << "8-bit \"" << name << "\": status " << fast_status << ", plain grammar "
                  << plain_status;
    return false;
}

bool same_wide_parse(const std::u16string& name) {
    WideIntervalSpec fast;
    WideIntervalSpec plain;
    std::memset(&fast, 0x5A, sizeof fast);
    std::memset(&plain, 0x5A, sizeof plain);
    const int length = static_cast<int>(name.size());
    const int fast_status = parse_interval_name_wide(name.data(), length, &fast);
    const int plain_status = reference_parse_interval_name_wide(name.data(), length, &plain);
    if (fast_status == plain_status && std::memcmp(&fast, &plain, sizeof fast) == 0) return true;
    std::string shown;
    for (char16_t c : name) shown += c < 0x80 ? static_cast<char>(c) : '?';
    ADD_FAILURE() << "UTF-16 \"" << shown << "\": status " << fast_status << ", plain grammar "
                  << plain_status;
    return false;
}

std::u16string widen(const std::string& text) {
    std::u16string wide;
    for (char c : text) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    return wide;
}

// Every word of the kind table, as the table spells it.
std::vector<std::string> kind_words_of_table() {
    std::vector<std::string> words;
    for (const IntervalKindRow& row : kIntervalKinds) {
        std::string word;
        for (char c : row.words) {
            if (c == ' ') {
                words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        words.push_back(word);
    }
    return words;
}

// Random names built from the pieces a name is made of, and from pieces that come close.
class NameMaker {
public:
    explicit NameMaker(std::uint32_t seed) : random_(seed), words_(kind_words_of_table()) {
        // The words themselves twice, then near misses and other spellings once.
        const std::vector<std::string> table = kind_words_of_table();
        words_.insert(words_.end(), table.begin(), table.end());
        for (const std::string& w : table) {
            words_.push_back(w.substr(0, w.size() - 1));  // one letter short
            words_.push_back(w + "S");
            std::string lower;
            for (char c : w) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            words_.push_back(lower);
        }
        for (const char* extra : {"R445", "R4", "R45", "X445YR", "RR454QTR", "R445R454YR", "R5445MON",
                                  "R544", "Q", "D", "T", "TE", "MY_CAL", "FISCAL", "fiscal", "WEEKDAYW", "FY", "FY2", "fy2",
                                  "SEMI", "DTWEEK", "WEEKDAYSS", "R445MONTH", "YR445YR"}) {
            words_.push_back(extra);
        }
    }

    std::string next() {
        std::string name;
        if (pick(10) == 0) return junk(1 + pick(24));
        static const char* const kPrefixes[] = {"", "", "", "DT", "T", "dt", "Dt", "t", "D", "TT"};
        name += kPrefixes[pick(std::size(kPrefixes))];
        name += words_[pick(words_.size())];
        if (pick(4) == 0) {
            const int days = pick(9);
            for (int i = 0; i < days; ++i) name += static_cast<char>('0' + pick(10));
            name += pick(4) == 0 ? 'w' : 'W';
        }
        static const char* const kMultipliers[] = {"", "", "", "0", "1", "2", "3", "12", "52", "445",
                                                   "2147483647", "2147483648", "99999999999", "007"};
        name += kMultipliers[pick(std::size(kMultipliers))];
        static const char* const kShifts[] = {"", "", "", "", ".", ".1", ".0", ".2", ".3", ".4", ".7", ".12",
                                              ".13", ".52", ".53", ".2147483648", "..", ".X", ".1.2",
                                              ".6W"};
        name += kShifts[pick(std::size(kShifts))];
        // Now and then a piece of junk inside or after the name, or a character lost.
        const int mutation = pick(10);
        if (mutation == 0) {
            name.insert(pick(name.size() + 1), junk(1 + pick(3)));
        } else if (mutation == 1 && !name.empty()) {
            name.erase(pick(name.size()), 1);
        }
        return name;
    }

    // Characters that are near a name's own: digits, the marker, dots, letters, blanks,
    // punctuation and bytes beyond ASCII.
    std::string junk(int length) {
        static const char kCharacters[] = "0123456789445454544RWwXQ._- $\x80\xC4\xE4\xFF\t";
        std::string text;
        for (int i = 0; i < length; ++i) text += kCharacters[pick(sizeof kCharacters - 1)];
        return text;
    }

    int pick(std::size_t count) { return static_cast<int>(random_() % count); }

private:
    std::mt19937 random_;
    std::vector<std::string> words_;
};

// Custom intervals that the 8-bit parse asks the catalogue for.
void add_custom_intervals(refhost::BoundHost& bound) {
    // FY and FY2: a name that ends in digits may be an entry's own or a shorter one's
    // with a multiplier.
    bound.host.options()["INTERVALDS"] = "MY_CAL=TENS FISCAL=TENS WEEKDAYW=TENS FY=TENS FY2=TENS";
    bound.host.data_sets().put_work_member("TENS", "BEGIN\n0\n10\n20\n30\n");
}

TEST(NameParseAgreement, EveryWordWithEveryPrefixAndSuffix) {
    refhost::BoundHost bound;
    add_custom_intervals(bound);
    int failures = 0;
    for (const std::string& word : kind_words_of_table()) {
        for (const char* prefix : {"", "DT", "T", "dt"}) {
            for (const char* suffix : {"", "2", ".3", "2.3", "17W", "1W2.2", "W", ".", "X"}) {
                const std::string name = std::string(prefix) + word + suffix;
                if (!same_narrow_parse(name)) ++failures;
                if (!same_wide_parse(widen(name))) ++failures;
                ASSERT_LT(failures, 10);
            }
        }
    }
    EXPECT_TRUE(bound.host.faults().empty());
}

TEST(NameParseAgreement, RandomNamesInBothEditions) {
    refhost::BoundHost bound;
    add_custom_intervals(bound);
    NameMaker maker(20261214);
    int failures = 0;
    for (int i = 0; i < 200000 && failures < 10; ++i) {
        const std::string name = maker.next();
        if (!same_narrow_parse(name)) ++failures;
        std::u16string wide = widen(name);
        // Now and then a unit beyond the 8-bit range: a letter, a digit of another script.
        if (!wide.empty() && maker.pick(10) == 0) {
            static constexpr char16_t kUnits[] = {u'\u00C4', u'\u0661', u'\uFF2D', u'\u0130', u'\u017F'};
            wide[maker.pick(wide.size())] = kUnits[maker.pick(std::size(kUnits))];
        }
        if (!same_wide_parse(wide)) ++failures;
    }
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(bound.host.faults().empty());
}

// The host may upper-case through its encoding object, and may count other characters as
// letters (here digits of retail names, the underscore) or as no digits.
TEST(NameParseAgreement, RandomNamesUnderOtherHostSettings) {
    refhost::BoundHost bound;
    add_custom_intervals(bound);
    std::uint8_t classes[256];
    std::memcpy(classes, bound.host.block()->class_table, sizeof classes);
    struct Setting {
        const char* what;
        bool encoding;
        const char* letters;
        const char* no_digits;
    };
    const Setting settings[] = {
        {"encoding object", true, "", ""},
        {"4 is a letter", false, "4", ""},
        {"5 and _ are letters", false, "5_", ""},
        {"3 is no digit", false, "", "3"},
    };
    NameMaker maker(7);
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.what);
        std::uint8_t changed[256];
        std::memcpy(changed, classes, sizeof changed);
        for (const char* c = setting.letters; *c != '\0'; ++c) changed[static_cast<unsigned char>(*c)] = CLASS_UPPER;
        for (const char* c = setting.no_digits; *c != '\0'; ++c) changed[static_cast<unsigned char>(*c)] = 0;
        bound.host.block()->class_table = changed;
        bound.host.block()->encoding_state->encoding = setting.encoding ? &bound.host.encoding() : nullptr;
        int failures = 0;
        for (int i = 0; i < 10000 && failures < 10; ++i) {
            if (!same_narrow_parse(maker.next())) ++failures;
        }
        EXPECT_EQ(failures, 0);
    }
    bound.host.block()->class_table = classes;
    bound.host.block()->encoding_state->encoding = nullptr;
    EXPECT_TRUE(bound.host.faults().empty());
}

}  // namespace
