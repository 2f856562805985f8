// The format table's lookup against the plain reading of its rule: every row transcoded by
// the host and compared with the name, the first equal row deciding.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frame/host_services.h"
#include "frame/text.h"
#include "host/testing/bound_host.h"
#include "interval/format_table.h"
#include "interval/interval_names.h"

namespace {

const FormatRow* reference_row(const char* name, int length) {
    if (name == nullptr || length <= 0) return nullptr;
    for (const FormatRow& row : kFormatTable) {
        char encoded[32];
        int encoded_length = static_cast<int>(sizeof encoded);
        if (host_transcode_name(row.name, static_cast<int>(std::strlen(row.name)), encoded, &encoded_length) != 0) {
            continue;
        }
        if (encoded_length < 0 || encoded_length > static_cast<int>(sizeof encoded)) continue;
        if (compare_blank_padded(encoded, static_cast<std::uint64_t>(encoded_length), name,
                                 static_cast<std::uint64_t>(length)) == 0) {
            return &row;
        }
    }
    return nullptr;
}

// Host encodings for the test: each writes a name into `buffer` as the host would.
int lower_case(const char* name, int length, char* buffer, int* length_in_out) {
    if (length < 0) length = static_cast<int>(std::strlen(name));
    const int n = length < *length_in_out ? length : *length_in_out;
    for (int i = 0; i < n; ++i) {
        const char c = name[i];
        buffer[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    *length_in_out = n;
    return 0;
}

// A single-byte code page of its own: letters and digits moved into the upper half.
int high_bytes(const char* name, int length, char* buffer, int* length_in_out) {
    if (length < 0) length = static_cast<int>(std::strlen(name));
    const int n = length < *length_in_out ? length : *length_in_out;
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        buffer[i] = static_cast<char>(c >= '0' && c <= 'Z' ? c + 0x80 : c);
    }
    *length_in_out = n;
    return 0;
}

// Two bytes per character (as a wide encoding would write them).
int two_bytes(const char* name, int length, char* buffer, int* length_in_out) {
    if (length < 0) length = static_cast<int>(std::strlen(name));
    int n = 0;
    for (int i = 0; i < length && n + 2 <= *length_in_out; ++i) {
        buffer[n++] = name[i];
        buffer[n++] = '.';
    }
    *length_in_out = n;
    return 0;
}

// Writes the name in small letters and each digit as the letter Z: two characters of the
// table become one byte, so no name can be read back from the bytes alone.
int digits_as_z(const char* name, int length, char* buffer, int* length_in_out) {
    lower_case(name, length, buffer, length_in_out);
    for (int i = 0; i < *length_in_out; ++i) {
        if (buffer[i] >= '0' && buffer[i] <= '9') buffer[i] = 'z';
    }
    return 0;
}

int always_fails(const char*, int, char*, int*) { return 1; }

struct Encoding {
    const char* label;
    void* transcode;  // null: the host's own
};

// Every table name, the names as the encoding writes them, with trailing blanks, cut
// short or lengthened, and random names over the table's characters and a few others.
std::vector<std::string> names_to_try(void* transcode) {
    std::vector<std::string> names;
    for (const FormatRow& row : kFormatTable) {
        const std::string name = row.name;
        names.push_back(name);
        names.push_back(name + "   ");
        names.push_back(name.substr(0, name.size() - 1));
        names.push_back(name + "X");
        char encoded[32];
        int encoded_length = sizeof encoded;
        if (transcode != nullptr &&
            reinterpret_cast<int (*)(const char*, int, char*, int*)>(transcode)(
                row.name, static_cast<int>(name.size()), encoded, &encoded_length) == 0) {
            names.emplace_back(encoded, static_cast<std::size_t>(encoded_length));
        }
    }
    for (const char* odd : {"", " ", "   ", " DATE", "DATE\t", "D ATE", "DATETIMEXX", "ZZZZZZZZZZ",
                            "date", "$", "_", "\xC4\xC1\xD4\xC5"}) {
        names.push_back(odd);
    }
    const std::string characters = "$0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdez .\xC4\xD9";
    std::mt19937 random(20240611);
    for (int i = 0; i < 3000; ++i) {
        std::string name;
        const int length = 1 + static_cast<int>(random() % 10);
        for (int k = 0; k < length; ++k) name += characters[random() % characters.size()];
        names.push_back(name);
    }
    return names;
}

TEST(FormatLookup, SameRowAsComparingEveryRowUnderEachEncoding) {
    refhost::BoundHost bound;
    const Encoding kEncodings[] = {
        {"host's own", nullptr},
        {"small letters", reinterpret_cast<void*>(&lower_case)},
        {"upper half", reinterpret_cast<void*>(&high_bytes)},
        {"two bytes a character", reinterpret_cast<void*>(&two_bytes)},
        {"digits as z", reinterpret_cast<void*>(&digits_as_z)},
        {"failing", reinterpret_cast<void*>(&always_fails)},
    };
    void* const own = bound.host.services().slot(refhost::service_id::host_transcode_name.group,
                                                 refhost::service_id::host_transcode_name.slot);
    for (const Encoding& encoding : kEncodings) {
        SCOPED_TRACE(encoding.label);
        bound.host.services().set(refhost::service_id::host_transcode_name,
                                  encoding.transcode != nullptr ? encoding.transcode : own);
        int found = 0;
        for (const std::string& name : names_to_try(encoding.transcode)) {
            const int length = static_cast<int>(name.size());
            const FormatRow* expected = reference_row(name.data(), length);
            EXPECT_EQ(find_format_row(name.data(), length), expected) << '"' << name << '"';
            found += expected != nullptr;
        }
        // The encodings that write names in bytes of their own find every table name.
        if (encoding.transcode != reinterpret_cast<void*>(&always_fails)) {
            EXPECT_GT(found, 1000);
        }
    }
    EXPECT_EQ(find_format_row(nullptr, 4), nullptr);
    EXPECT_TRUE(bound.host.faults().empty());
}

// The lookup reads names back through the characters the table's names are made of.
TEST(FormatLookup, TheAlphabetCoversEveryName) {
    refhost::BoundHost bound;
    const std::string alphabet = "$0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    for (const FormatRow& row : kFormatTable) {
        EXPECT_EQ(std::string(row.name).find_first_not_of(alphabet), std::string::npos) << row.name;
        EXPECT_LE(std::strlen(row.name), sizeof row.name - 1);
    }
}

}  // namespace
