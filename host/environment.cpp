// The host environment's objects: message journals, extensions by name and the optional
// national-language object (see environment.h).
#include "host/environment.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/host.h"
#include "host/messages.h"
#include "host/service_support.h"

namespace refhost {

namespace {

// ---- Holiday names ---------------------------------------------------------------------

constexpr int HOLIDAY_COUNT = 25;
// This is the only journal name environment_open_journal accepts, matched exactly with strcmp.
constexpr char JOURNAL_HOLIDAYS[] = "HOLIDAYJnl";
constexpr int JOURNAL_CATALOGUE = 883;  // the journal's other texts are this catalogue's

// By code 20 to 44.
constexpr const char16_t* kEnglishHolidayNames[HOLIDAY_COUNT] = {
    u"EASTER",         u"THANKSGIVING", u"BOXING",       u"CANADA",
    u"CHRISTMAS",      u"FATHERS",      u"HALLOWEEN",    u"USINDEPENDENCE",
    u"LABOR",          u"MEMORIAL",     u"MOTHERS",      u"NEWYEAR",
    u"THANKSGIVINGCANADA", u"VALENTINES", u"VICTORIA",   u"CANADAOBSERVED",
    u"MLK",            u"USPRESIDENTS", u"VETERANS",     u"VETERANSUSG",
    u"VETERANSUSPS",   u"COLUMBUS",     u"JUNETEENTH",   u"JUNETEENTHUSG",
    u"JUNETEENTHUSPS",
};

// The fixture language: names in another case, some accented, some with leading or
// trailing blanks; null marks an id whose text cannot be read.
constexpr const char16_t* kFixtureHolidayNames[HOLIDAY_COUNT] = {
    u"Pâques",          u"Thanksgiving",   u"Boxing   ",      u"Canada",
    u"Noël  ",          u"Fathers",        nullptr,           u"UsIndependence",
    u"  Labor",         u"Memorial",       nullptr,           u"NouvelAn",
    u"ThanksgivingCanada", u"SaintValentin ", u"Victoria",    u"CanadaObserved",
    u"mlk",             u"UsPresidents",   u"Veterans",       nullptr,
    u"VeteransUsps",    u"Columbus",       u"Juneteenth    ", u"JuneteenthUsg",
    nullptr,
};

// ---- Objects ---------------------------------------------------------------------------

struct FormatExtensionObject;

// The ops member must stay first: callers receive &ops, and live_journal casts it straight back to
// Journal*. The names field points at one of the two 25-entry tables, indexed by the message
// number minus 20.
struct Journal {
    MessageJournal ops;
    Host* host;
    const char16_t* const* names;
};

struct Converter {
    NlsConverter ops;
};

// As with Journal, ops comes first because nls_locale_by_name and nls_get_converter cast their
// self back to Nls. Each Nls holds its own Converter, whose ops nls_get_converter hands out.
struct Nls {
    NlsObject ops;
    Host* host;
    Converter converter;
};

// The character database's handle: the host keeps one per host.
struct CharacterDatabase {
    // The handle carries only the name; load_character_database creates it on first use and
    // returns the same pointer afterwards.
    char name[16] = "hxnlsudb";
};

// The environment's objects. Its open journals are a kind of resource: a call must close
// what it opens.
struct EnvironmentState final : ResourceKind {
    explicit EnvironmentState(Host& owner) : host(&owner) {}

    Host* host;
    std::unique_ptr<Nls> nls;
    std::unique_ptr<CharacterDatabase> character_database;
    std::unique_ptr<FormatExtensionObject> format_extension;
    // The map is keyed by each journal's own address and owns the journal, so erasing an entry
    // destroys that journal.
    std::unordered_map<Journal*, std::unique_ptr<Journal>> journals;  // open journals

    // The report flags open journals using the counters kept in host->environment(), not the size
    // of this map.
    void list_live(std::vector<LiveResource>& out) const override {
        if (const std::int64_t open = host->environment().counters.open_journals(); open != 0) {
            out.push_back({"environment", std::to_string(open) + " open journals", false});
        }
    }
};

// The self passed to the environment callbacks is reinterpreted as the Host::Environment that
// holds the installed ops.
Host::Environment& environment_of(HostEnvironment* self) {
    return *reinterpret_cast<Host::Environment*>(self);
}

// This assumes install_environment has already stored an EnvironmentState for this host; any other
// state type would be miscast.
EnvironmentState& state_of(Host& host) {
    return *static_cast<EnvironmentState*>(host.environment().state.get());
}

// ---- Journals --------------------------------------------------------------------------

Journal* live_journal(MessageJournal* self, const char* operation) {
    auto* journal = reinterpret_cast<Journal*>(self);
    // With no current host, no lookup is made and the pointer is returned unchecked.
    Host* host = Host::current();
    // The journal is looked up by address before it is read, so a closed one is caught.
    if (host != nullptr) {
        auto& journals = state_of(*host).journals;
        if (journals.find(journal) == journals.end()) {
            // Closing or reading a journal that is not open records a fault and yields null, so
            // callers return without touching it.
            fault(*host, std::string("journal ") + operation + " on a journal that is not open");
            return nullptr;
        }
    }
    return journal;
}

// Erasing the entry frees the Journal, so a second close on the same pointer is reported by
// live_journal rather than acted on.
void journal_close(MessageJournal* self) {
    Journal* journal = live_journal(self, "close");
    if (journal == nullptr) return;
    Host& host = *journal->host;
    ++host.environment().counters.journals_closed;
    state_of(host).journals.erase(journal);
}

// The text of a message id: the journal's own holiday names for 20 to 44, otherwise the
// host's English text of catalogue 883 under the same number (messages without inserts).
bool journal_text(const Journal& journal, std::uint32_t id, std::u16string& text) {
    // Ids below HOLIDAY_MESSAGE_BASE are unreadable; the rest are numbered from that base.
    if (id < HOLIDAY_MESSAGE_BASE) return false;
    const std::uint32_t number = id - HOLIDAY_MESSAGE_BASE;
    // Numbers 20 to 44 index the journal's own table: for example, 24 gives CHARISTMAS in English
    // and "Noël  " in the fixture language, and a null entry is unreadable.
    if (number >= 20 && number <= 44) {
        const char16_t* name = journal.names[number - 20];
        if (name == nullptr) return false;
        text = name;
        return true;
    }
    // The number is limited to 16 bits before it is narrowed to int for the catalogue lookup.
    if (number > 0xFFFF) return false;
    const CatalogueMessage* message =
        find_catalogue_message(JOURNAL_CATALOGUE, static_cast<int>(number));
    // A message whose first insert is nonzero takes inserts, which this operation has no values
    // for, so it is refused.
    if (message == nullptr || message->text == nullptr ||
        (message->inserts != nullptr && message->inserts[0] != 0)) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    // This first call only measures the length. ICU reports the needed length with
    // U_BUFFER_OVERFLOW_ERROR, and any other failure means the UTF-8 text is ill-formed.
    u_strFromUTF8(nullptr, 0, &needed, message->text, -1, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
    // The string is sized exactly to the text with no room for a terminator; ICU then raises only
    // a not-terminated warning, which U_SUCCESS accepts.
    text.assign(static_cast<std::size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(text.data()), needed, &needed, message->text, -1,
                  &status);
    return U_SUCCESS(status);
}

// The text is copied without a terminator and the rest of the buffer is filled with blanks. For
// example, "Boxing   " into a capacity of 12 gives 9 units and 3 blanks. A text longer than the
// capacity writes nothing.
int journal_message_text_op(MessageJournal* self, std::uint32_t id, char16_t* buffer,
                            std::int64_t capacity, void*, void*) {
    Journal* journal = live_journal(self, "text");
    if (journal == nullptr) return JOURNAL_MESSAGE_UNREADABLE;
    std::u16string name;
    if (!journal_text(*journal, id, name)) return JOURNAL_MESSAGE_UNREADABLE;
    if (buffer == nullptr || capacity < static_cast<std::int64_t>(name.size())) {
        return JOURNAL_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, name.data(), name.size() * sizeof(char16_t));
    for (std::int64_t i = static_cast<std::int64_t>(name.size()); i < capacity; ++i) {
        buffer[i] = u' ';
    }
    return 0;
}

MessageJournal* environment_open_journal(HostEnvironment* self, JournalRequest* request, int,
                                         const char* name) {
    Host& host = *environment_of(self).host;
    // The flags must equal JOURNAL_REQUEST_FLAGS exactly, or a fault is raised. An unknown name,
    // by contrast, just returns null with no fault.
    if (request == nullptr || request->flags != JOURNAL_REQUEST_FLAGS) {
        fault(host, "journal opened without the journal request flags 0x110000");
        return nullptr;
    }
    if (name == nullptr || std::strcmp(name, JOURNAL_HOLIDAYS) != 0) return nullptr;
    auto journal = std::make_unique<Journal>();
    journal->ops.close = &journal_close;
    journal->ops.message_text = &journal_message_text_op;
    journal->host = &host;
    // The language is fixed when the journal opens, so a later change to the settings leaves open
    // journals as they are.
    journal->names = host.settings().journal_language == JournalLanguage::Fixture
                         ? kFixtureHolidayNames
                         : kEnglishHolidayNames;
    Journal* opened = journal.get();
    // Registering the journal is what lets live_journal accept it later; the opened counter rises
    // only after that succeeds.
    state_of(host).journals.emplace(opened, std::move(journal));
    ++host.environment().counters.journals_opened;
    return &opened->ops;
}

// ---- Extensions ------------------------------------------------------------------------

void* load_character_database(Host& host, void*) {
    // There is one database per host, created on the first load; the allocator argument is
    // ignored.
    auto& state = state_of(host);
    if (!state.character_database) state.character_database = std::make_unique<CharacterDatabase>();
    return state.character_database.get();
}

// The format extension: DATE and DATETIME readers for the locale en_US, reading as the
// host's informats of the same names do. One handle per host.
struct FormatExtensionObject {
    FormatExtension ops;
};

int format_extension_read(FormatExtension*, const char* locale, int reader, const char16_t* text,
                          std::int64_t length, double* value) {
    // Every refusal returns 1. Only the en_US locale and the DATE and DATETIME readers are served.
    if (locale == nullptr || std::strcmp(locale, "en_US") != 0 || value == nullptr) return 1;
    const char* informat = reader == FORMAT_READER_DATE       ? "DATE"
                           : reader == FORMAT_READER_DATETIME ? "DATETIME"
                                                              : nullptr;
    // A null text is accepted only with length 0, and texts longer than 256 units are refused.
    if (informat == nullptr || length < 0 || length > 256 || (text == nullptr && length > 0)) return 1;
    std::string ascii;
    for (std::int64_t i = 0; i < length; ++i) {
        // Each UTF-16 unit is narrowed to one byte, and any unit above 127 refuses the whole text.
        if (text[i] > 127) return 1;
        ascii.push_back(static_cast<char>(text[i]));
    }
    // Any nonzero status from the informat becomes 1, so callers see only 0 or 1.
    return read_with_informat(informat, ascii.data(), static_cast<int>(ascii.size()), value) == 0 ? 0 : 1;
}

void* load_format_extension(Host& host, void*) {
    auto& state = state_of(host);
    // The ops are installed only when the object is created, so later loads return the same
    // handle.
    if (!state.format_extension) {
        state.format_extension = std::make_unique<FormatExtensionObject>();
        state.format_extension->ops.read_value = &format_extension_read;
    }
    return &state.format_extension->ops;
}

struct ExtensionEntry {
    std::u16string_view name;
    // This is the key of counters.extension_loads that a successful load increments.
    const char* counter_name;
    void* (*load)(Host& host, void* allocator);
};

// The fixed registry of extensions; a name not listed loads nothing.
void* load_custom_intervals(Host& host, void* memory_object) {
    return load_custom_interval_extension(host, memory_object);
}

// Names are matched as exact, case-sensitive UTF-16 strings of the given length.
constexpr ExtensionEntry kExtensions[] = {
    {u"hxnlsudb", "hxnlsudb", &load_character_database},
    {u"hxefmt", "hxefmt", &load_format_extension},
    {u"hxecintc", "hxecintc", &load_custom_intervals},
};

void* environment_load_extension(HostEnvironment* self, const char16_t* name,
                                 std::int64_t length, void* allocator) {
    Host& host = *environment_of(self).host;
    if (name == nullptr || length <= 0) return nullptr;
    // The name does not need a terminator, because only length units are read.
    const std::u16string_view wanted(name, static_cast<std::size_t>(length));
    for (const ExtensionEntry& entry : kExtensions) {
        if (entry.name != wanted) continue;
        void* handle = entry.load(host, allocator);
        // Only a non-null handle is counted. A loader that yields null returns null without trying
        // further entries.
        if (handle != nullptr) ++host.environment().counters.extension_loads[entry.counter_name];
        return handle;
    }
    return nullptr;
}

// ---- National-language object ----------------------------------------------------------

constexpr std::uint32_t MAX_CODE_POINT = 0x10FFFF;

std::uint32_t nls_upcase(NlsObject*, std::uint32_t code_point, int) {
    // Values above U+10FFFF come back unchanged. Otherwise ICU's simple one-to-one case mapping
    // applies, so a character that would expand keeps one code point. The int argument is ignored.
    if (code_point > MAX_CODE_POINT) return code_point;
    return static_cast<std::uint32_t>(u_toupper(static_cast<UChar32>(code_point)));
}

std::uint32_t nls_lowcase(NlsObject*, std::uint32_t code_point, int) {
    if (code_point > MAX_CODE_POINT) return code_point;
    return static_cast<std::uint32_t>(u_tolower(static_cast<UChar32>(code_point)));
}

void* nls_locale_by_name(NlsObject* self, const char*, ...) {
    Host& host = *reinterpret_cast<Nls*>(self)->host;
    // The variadic arguments are ignored; the call records a Trap entry and returns null.
    host.record({EntryKind::Trap, 0, 0x108, {},
                 "national-language operation locale by name is not implemented"});
    return nullptr;
}

int nls_classify(NlsObject*, std::uint32_t code_point, std::uint32_t mask) {
    // Each code point has at most one class bit, so the result is 1 when the mask includes that
    // bit.
    return (class_bits_of_code_point(code_point) & mask) != 0 ? 1 : 0;
}

// Every call returns the same converter of this Nls, whatever the arguments are.
NlsConverter* nls_get_converter(NlsObject* self, std::int64_t, int, void*) {
    return &reinterpret_cast<Nls*>(self)->converter.ops;
}

// Converts into a temporary string first, so that a failure writes nothing.
int store_result(const void* result, std::int64_t count, std::size_t unit_size, void* target,
                 std::int64_t* size, bool blank_padded) {
    // The size is in and out: the target's capacity in units on entry, and the units written on
    // exit. When the target is too small, nothing is written and size keeps its value.
    if (count > *size) return CONVERT_TARGET_TOO_SMALL;
    if (count > 0) std::memcpy(target, result, static_cast<std::size_t>(count) * unit_size);
    // For padded output the rest of the target is filled with blanks and the full capacity is
    // reported. For example, 3 units into a size of 8 gives 5 blanks and a size of 8.
    if (blank_padded) {
        for (std::int64_t i = count; i < *size; ++i) {
            if (unit_size == 1) {
                static_cast<char*>(target)[i] = ' ';
            } else {
                static_cast<char16_t*>(target)[i] = u' ';
            }
        }
        count = *size;
    }
    *size = count;
    return 0;
}

// The source is UTF-16 with its length in units, and the result is counted in bytes.
int to_utf8(const void* source, std::int64_t length, void* target, std::int64_t* size,
            bool blank_padded) {
    // Lengths must fit ICU's int32_t, and a null pointer is allowed only with a zero length or
    // capacity.
    if ((source == nullptr && length > 0) || length < 0 || length > INT32_MAX || size == nullptr ||
        *size < 0 || (target == nullptr && *size > 0)) {
        return CONVERT_BAD_ARGUMENTS;
    }
    const auto* units = static_cast<const UChar*>(source);
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strToUTF8(nullptr, 0, &needed, units, static_cast<int32_t>(length), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return CONVERT_ILL_FORMED;
    std::string bytes(static_cast<std::size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(bytes.data(), needed, &needed, units, static_cast<int32_t>(length), &status);
    if (U_FAILURE(status)) return CONVERT_ILL_FORMED;
    return store_result(bytes.data(), needed, 1, target, size, blank_padded);
}

// The source is UTF-8 with its length in bytes, and the target's size is counted in char16_t
// units.
int from_utf8(const void* source, std::int64_t length, void* target, std::int64_t* size,
              bool blank_padded) {
    if ((source == nullptr && length > 0) || length < 0 || length > INT32_MAX || size == nullptr ||
        *size < 0 || (target == nullptr && *size > 0)) {
        return CONVERT_BAD_ARGUMENTS;
    }
    const auto* bytes = static_cast<const char*>(source);
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strFromUTF8(nullptr, 0, &needed, bytes, static_cast<int32_t>(length), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return CONVERT_ILL_FORMED;
    std::u16string units(static_cast<std::size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(units.data()), needed, &needed, bytes,
                  static_cast<int32_t>(length), &status);
    if (U_FAILURE(status)) return CONVERT_ILL_FORMED;
    return store_result(units.data(), needed, 2, target, size, blank_padded);
}

// The untyped size argument is read as a pointer to an int64 capacity, and the int argument is
// ignored.
int convert_to_utf8(NlsConverter*, const void* source, std::int64_t length, int, void* target,
                    void* size) {
    return to_utf8(source, length, target, static_cast<std::int64_t*>(size), false);
}
int convert_from_utf8(NlsConverter*, const void* source, std::int64_t length, int, void* target,
                      void* size) {
    return from_utf8(source, length, target, static_cast<std::int64_t*>(size), false);
}
int convert_to_utf8_padded(NlsConverter*, const void* source, std::int64_t length, int,
                           void* target, void* size) {
    return to_utf8(source, length, target, static_cast<std::int64_t*>(size), true);
}
int convert_from_utf8_padded(NlsConverter*, const void* source, std::int64_t length, int,
                             void* target, void* size) {
    return from_utf8(source, length, target, static_cast<std::int64_t*>(size), true);
}

std::unique_ptr<Nls> make_nls(Host& host) {
    auto nls = std::make_unique<Nls>();
    nls->ops.environment = &host.environment().ops;
    nls->ops.upcase = &nls_upcase;
    nls->ops.lowcase = &nls_lowcase;
    nls->ops.locale_by_name = &nls_locale_by_name;
    nls->ops.classify = &nls_classify;
    nls->ops.get_converter = &nls_get_converter;
    // The NLS object's character_database is left null; that database is reached only through
    // load_extension.
    nls->ops.character_database = nullptr;
    nls->host = &host;
    nls->converter.ops.convert_set = &convert_to_utf8;
    nls->converter.ops.convert_clear = &convert_from_utf8;
    nls->converter.ops.convert_alt_set = &convert_to_utf8_padded;
    nls->converter.ops.convert_alt_clear = &convert_from_utf8_padded;
    return nls;
}

}  // namespace

// Each code point gets one bit per Unicode general category. Code points above U+10FFFF give 0.
// ASCII symbols and closing punctuation report 0x2000000, so '+' gives 0x2000000 instead of
// 0x4000000, while U+20AC still gives 0x8000000.
std::uint32_t class_bits_of_code_point(std::uint32_t code_point) {
    if (code_point > MAX_CODE_POINT) return 0;
    // Tab, line feed and carriage return are tested before the category lookup, so they get 0x800
    // rather than the control bit 0x1000.
    if (code_point == 0x09 || code_point == 0x0A || code_point == 0x0D) return 0x800;
    const auto category = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(code_point)));
    if (code_point < 0x80) {
        switch (category) {
            case U_MATH_SYMBOL:
            case U_CURRENCY_SYMBOL:
            case U_MODIFIER_SYMBOL:
            case U_OTHER_SYMBOL:
            case U_END_PUNCTUATION:
                return 0x2000000;
            default:
                break;
        }
    }
    switch (category) {
        case U_UPPERCASE_LETTER: return 0x1;
        case U_LOWERCASE_LETTER: return 0x2;
        case U_TITLECASE_LETTER: return 0x4;
        case U_NON_SPACING_MARK: return 0x8;
        case U_COMBINING_SPACING_MARK: return 0x10;
        case U_ENCLOSING_MARK: return 0x20;
        case U_DECIMAL_DIGIT_NUMBER: return 0x40;
        case U_LETTER_NUMBER: return 0x80;
        case U_OTHER_NUMBER: return 0x100;
        case U_SPACE_SEPARATOR: return 0x200;
        case U_LINE_SEPARATOR: return 0x400;
        case U_CONTROL_CHAR: return 0x1000;
        case U_PARAGRAPH_SEPARATOR: return 0x2000;
        case U_FORMAT_CHAR: return 0x4000;
        case U_PRIVATE_USE_CHAR: return 0x8000;
        case U_SURROGATE: return 0x10000;
        case U_MODIFIER_LETTER: return 0x20000;
        case U_OTHER_LETTER: return 0x40000;
        case U_CONNECTOR_PUNCTUATION: return 0x80000;
        case U_DASH_PUNCTUATION: return 0x100000;
        case U_START_PUNCTUATION: return 0x200000;
        case U_END_PUNCTUATION: return 0x400000;
        case U_INITIAL_PUNCTUATION: return 0x800000;
        case U_FINAL_PUNCTUATION: return 0x1000000;
        case U_OTHER_PUNCTUATION: return 0x2000000;
        case U_MATH_SYMBOL: return 0x4000000;
        case U_CURRENCY_SYMBOL: return 0x8000000;
        case U_MODIFIER_SYMBOL: return 0x10000000;
        case U_OTHER_SYMBOL: return 0x20000000;
        default: return 0;
    }
}

void install_environment(Host& host) {
    // The state must be installed before any environment operation runs, because state_of assumes
    // it is there. It is also registered as a resource kind so open journals are reported.
    auto state = std::make_shared<EnvironmentState>(host);
    Host::Environment& environment = host.environment();
    environment.state = state;
    host.add_resource_kind(state.get());
    environment.ops.open_journal = &environment_open_journal;
    environment.ops.load_extension = &environment_load_extension;
    // The national-language object is built only when the settings ask for it; otherwise ops.nls
    // is not set here.
    if (host.settings().with_nls) {
        state->nls = make_nls(host);
        environment.ops.nls = &state->nls->ops;
    }
}

}  // namespace refhost
