// Host options served to the modules (options.h): options by number, option texts by name
// and the environment's options by UTF-16 name.
#include "host/options.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frame/dataset_records.h"
#include "frame/host_services.h"
#include "host/host.h"
#include "host/service_support.h"
#include "interval/intervalds_text.h"

namespace refhost {

namespace {

// Answer of host_get_option_number for an option the host does not have.
constexpr int OPTION_ABSENT = -1;

int get_option_number(int option_id, int, int* value, int* length, TaskContext*) {
    Host* host = Host::current();
    if (host == nullptr || value == nullptr) return OPTION_ABSENT;
    if (option_id == OPTION_YEAR_CUTOFF && host->option_store().year_cutoff().has_value()) {
        *value = *host->option_store().year_cutoff();
        if (length != nullptr) *length = static_cast<int>(sizeof(int));
        return 0;
    }
    return OPTION_ABSENT;
}

// Answer of host_get_option_text for a value longer than the caller's capacity: the
// value is refused whole, never cut.
constexpr int OPTION_TEXT_TOO_LONG = -2;

// Option names match without regard to the case of ASCII letters; compared in place, so
// that a read builds no string.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    }
    return true;
}

// The value of a named option set by the host's user (names match in any case), or null.
// "_HXECINTC_" is the host's own and never comes from the user's options.
const std::string* user_option(Host& host, std::string_view name) {
    if (same_name(name, "_HXECINTC_")) return nullptr;
    const OptionStore& options = host.option_store();
    for (const auto& [option, value] : options.values()) {
        if (same_name(option, name)) return &value;
    }
    return nullptr;
}

// An option longer than a module asks for is not handed out: a note with its length. A
// module that cannot read EVENTDS reads no event data set and keeps the built-in holidays,
// NODEFAULTS or not. Lengths are in bytes, as the modules' buffers count them: a character
// outside ASCII takes two to four of them.
void note_option_too_long(Host& host, const std::string& option, std::size_t length, int capacity) {
    const std::string size = std::to_string(length);
    const std::string asked = std::to_string(capacity);
    host.note(NOTE_OPTION_TOO_LONG, {option, size, asked},
              "the option " + option + " is " + size + " bytes long, longer than the " + asked +
                  " bytes the modules read: " +
                  (option == "EVENTDS" ? "no event data set of it is read, and the built-in holidays stay on"
                                       : "it is not handed out"));
}

// Why a data-set reference of an option names no data set, in words; null when it can.
const char* name_fault(std::string_view reference) {
    const DataSetReference split =
        split_data_set_reference(reference.data(), static_cast<std::int64_t>(reference.size()));
    switch (data_set_name_fault(split.libref_length, split.member_length)) {
        case DATASET_LIBREF_TOO_LONG: return "its libref is longer than 8 characters";
        case DATASET_MEMBER_EMPTY: return "it has no member name";
        case DATASET_MEMBER_TOO_LONG: return "its member name is longer than 32 characters";
        case DATASET_NAME_FITS: break;
    }
    return nullptr;
}

// The data sets of an EVENTDS value, split as the modules split it, whose names the modules
// refuse before they ask the host: a note each. (A name the host's rules refuse, such as
// one with a hyphen, reaches the host's open, which notes it.)
void note_eventds_names_refused(Host& host, const std::string& value) {
    const int n = static_cast<int>(value.size());
    int first = 0, last = -1;
    for (int token = eventds_text::next_token(value.data(), n, 0, &first, &last); token != EVENTDS_TOKEN_NONE;
         token = eventds_text::next_token(value.data(), n, last + 1, &first, &last)) {
        if (token != EVENTDS_TOKEN_DATA_SET) continue;
        const std::string_view reference(value.data() + first, static_cast<std::size_t>(last - first + 1));
        const char* fault = name_fault(reference);
        if (fault == nullptr) continue;
        const std::string shown = upper(reference);
        host.note(NOTE_NAME_NO_DATA_SET_CAN_HAVE, {"EVENTDS", shown, fault},
                  "the option EVENTDS names the data set " + shown + ", a name no data set can have: " + fault +
                      "; it is skipped");
    }
}

int get_option_text(const char* name, int name_length, int, int, int capacity, char** value,
                    int* length, int, TaskContext*) {
    Host* host = Host::current();
    if (host == nullptr || name == nullptr || name_length <= 0 || value == nullptr ||
        length == nullptr) {
        return OPTION_ABSENT;
    }
    const std::string_view asked(name, static_cast<std::size_t>(name_length));
    const std::string* text = user_option(*host, asked);
    if (text == nullptr) return OPTION_ABSENT;
    // The name as the host keeps it for its journal and its held texts: upper case.
    const std::string wanted = upper(asked);
    if (static_cast<std::int64_t>(text->size()) > capacity) {
        note_option_too_long(*host, wanted, text->size(), capacity);
        return OPTION_TEXT_TOO_LONG;
    }
    if (wanted == "EVENTDS") note_eventds_names_refused(*host, *text);
    *value = host->option_store().hold_text(wanted, *text);
    *length = static_cast<int>(text->size());
    return 0;
}

void context_free(TaskContext*, void* block) {
    Host* host = Host::current();
    if (host == nullptr) return;
    if (!host->option_store().release_text(block)) {
        host->record({EntryKind::Fault, 0, 0, {},
                      "host_context_free of a block the task does not hold"});
    }
}

// Option names match without regard to the case of ASCII letters.
bool name_is(const char16_t* name, std::int64_t length, std::string_view wanted) {
    if (name == nullptr || length != static_cast<std::int64_t>(wanted.size())) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        char16_t c = name[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != static_cast<unsigned char>(wanted[i])) return false;
    }
    return true;
}

// Stores an integer option into the caller's value of *size bytes (8 or 4).
bool store_integer(std::int64_t number, void* value, std::int64_t* size) {
    if (value == nullptr || size == nullptr) return false;
    if (*size == 8) {
        std::memcpy(value, &number, 8);
        return true;
    }
    if (*size == 4) {
        const auto narrow = static_cast<std::int32_t>(number);
        std::memcpy(value, &narrow, 4);
        return true;
    }
    return false;
}

// The modules look up only the first entries of INTERVALDS.
constexpr std::size_t INTERVALDS_ENTRIES_LOOKED_UP = intervalds_text::ENTRIES_LOOKED_UP;

// The tokens of an INTERVALDS value as the modules split it.
std::vector<std::string_view> intervalds_tokens(const std::string& value) {
    std::vector<std::string_view> tokens;
    const char* start = nullptr;
    for (const char* end = intervalds_text::next_token(value.c_str(), &start); *start != '\0';
         end = intervalds_text::next_token(end, &start)) {
        tokens.emplace_back(start, static_cast<std::size_t>(end - start));
    }
    return tokens;
}

// The notes on an INTERVALDS value (pairs of a name and a data set): each entry whose data
// set has a name the modules refuse (they do not register the entry), and the entries
// beyond those the modules look up by name. Every entry is registered and answers from its
// own table; only a name written from an entry (INTCYCLE's cycle name) looks the entries up,
// so that a name written from an entry beyond them is wrong.
void note_intervalds_entries(Host& host, const std::string& value) {
    const std::vector<std::string_view> tokens = intervalds_tokens(value);
    const std::size_t entries = tokens.size() / 2;
    for (std::size_t i = 0; i < entries; ++i) {
        const char* fault = name_fault(tokens[2 * i + 1]);
        if (fault == nullptr) continue;
        const std::string entry = upper(tokens[2 * i]) + "=" + upper(tokens[2 * i + 1]);
        host.note(NOTE_NAME_NO_DATA_SET_CAN_HAVE, {"INTERVALDS", entry, fault},
                  "the option INTERVALDS has the entry " + entry +
                      ", whose data set has a name no data set can have: " + fault + "; the entry is skipped");
    }
    if (entries <= INTERVALDS_ENTRIES_LOOKED_UP) return;
    std::vector<std::string> inserts{"INTERVALDS", std::to_string(entries), std::to_string(INTERVALDS_ENTRIES_LOOKED_UP)};
    std::string beyond;
    for (std::size_t i = INTERVALDS_ENTRIES_LOOKED_UP; i < entries; ++i) {
        inserts.push_back(upper(tokens[2 * i]) + "=" + upper(tokens[2 * i + 1]));
        beyond += (i > INTERVALDS_ENTRIES_LOOKED_UP ? ", " : "") + inserts.back();
    }
    const bool one = entries - INTERVALDS_ENTRIES_LOOKED_UP == 1;
    host.note(NOTE_ENTRIES_LEFT_OUT, std::move(inserts),
              "the option INTERVALDS has " + std::to_string(entries) + " entries, and only the first " +
                  std::to_string(INTERVALDS_ENTRIES_LOOKED_UP) + " are looked up by name: " + beyond +
                  (one ? " is registered and answers from its own table, but a name written from it"
                       : " are registered and answer from their own tables, but a name written from them") +
                  " (as INTCYCLE writes the name of a cycle) may be wrong");
}

// The text of a named option as a fresh writable copy for this request (the caller may
// upper-case it in place), or null when the option is not set. Names match in any case;
// "_HXECINTC_" is the host's own and never comes from the user's options.
char* get_option_value(const char* name, char*) {
    Host* host = Host::current();
    if (host == nullptr || name == nullptr) return nullptr;
    const std::string* value = user_option(*host, name);
    if (value == nullptr) return nullptr;
    if (same_name(name, "INTERVALDS")) note_intervalds_entries(*host, *value);
    return host->option_store().copy(*value);
}

}  // namespace

char* OptionStore::hold_text(const std::string& name, const std::string& value) {
    auto text = std::make_unique<char[]>(value.size() + 1);
    std::memcpy(text.get(), value.data(), value.size());
    text[value.size()] = '\0';
    char* block = text.get();
    texts_.emplace(block, HeldText{name, std::move(text), value.size()});
    return block;
}

bool OptionStore::release_text(void* block) { return texts_.erase(block) != 0; }

char* OptionStore::copy(const std::string& value) {
    auto copy = std::make_unique<char[]>(value.size() + 1);
    std::memcpy(copy.get(), value.c_str(), value.size() + 1);
    copies_.push_back(std::move(copy));
    return copies_.back().get();
}

void OptionStore::list_live(std::vector<LiveResource>& out) const {
    for (const auto& [block, held] : texts_) {
        char what[96];
        std::snprintf(what, sizeof what, "%s, %zu bytes at %p", held.name.c_str(), held.size, block);
        out.push_back({"option text", what, false});
    }
    if (!copies_.empty()) {
        out.push_back({"options", std::to_string(copies_.size()) + " option texts handed out", false});
    }
}

void OptionStore::list_leaks(std::vector<std::string>& out) const {
    for (const auto& [block, held] : texts_) {
        out.push_back("option text " + held.name + ": " + std::to_string(held.size) + " bytes");
    }
}

void install_option_services(ServiceTable& table) {
    HOST_INSTALL(table, host_get_option_number, get_option_number);
    HOST_INSTALL(table, host_get_option_text, get_option_text);
    HOST_INSTALL(table, host_context_free, context_free);
    HOST_INSTALL(table, host_get_option_value, get_option_value);
}

int environment_get_option(HostEnvironment* self, const char16_t* name, std::int64_t length,
                           int value_type, void* value, std::int64_t* size) {
    if (self == nullptr) return 1;
    Host* host = reinterpret_cast<Host::Environment*>(self)->host;
    if (name_is(name, length, "HX_NAME_YEARCUTOFF")) {
        if (value_type != OPTION_TYPE_INTEGER || !host->option_store().year_cutoff().has_value()) return 1;
        return store_integer(*host->option_store().year_cutoff(), value, size) ? 0 : 1;
    }
    // The custom-interval catalogue's extension object, set by the host itself.
    if (name_is(name, length, "_HXECINTC_")) {
        if (value_type != OPTION_TYPE_POINTER || value == nullptr || size == nullptr || *size != 8) return 1;
        void* object = custom_interval_option_object(*host);
        if (object == nullptr) return 1;
        std::memcpy(value, &object, sizeof object);
        return 0;
    }
    return 1;
}

}  // namespace refhost
