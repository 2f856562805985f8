// Message services: notes to the host's journal, and catalogue texts as labels.
#include "host/messages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "frame/host_services.h"
#include "host/host.h"
#include "host/service_support.h"

namespace refhost {

namespace {

// The host's catalogues. Add a message with one row here; keep rows sorted by catalogue
// and number.
constexpr CatalogueMessage kMessages[] = {
    // 208: notes about statements.
    {208, 176, "LLL", "NOTE: The &1 '&2' is longer than its field allows; it is cut to '&3'."},
    // 744: notes about function calls.
    {744, 14, "SSS", "NOTE: The values &2 and &3 given to &1 are not in ascending order."},
    {744, 15, "LLI",
     "NOTE: The cycle of the interval &1 is &2, a name longer than the &3 characters the result of INTCYCLE "
     "holds; the result is left as it is."},
    {744, 350, "S", "NOTE: &1 has no holidays to count: the event data sets define none."},
    {744, 351, "SL",
     "NOTE: &1 has no holidays to count for the locale &2: the event data sets define none."},
    // 883: the event engine's notes and labels.
    {883, 3, "", "NOTE: Further notes about event definitions are suppressed."},
    {883, 300, "", "Event definitions"},
    {883, 301, "", "ERROR: There is not enough memory for the event definitions."},
    {883, 302, "L", "NOTE: &1 is neither an event nor a predefined event name; it is ignored."},
    {883, 303, "L", "NOTE: The group &1 is not a group keyword; its composite event is dropped."},
    {883, 304, "L", "NOTE: The event &1 is not defined; it is not added."},
    {883, 305, "L", "NOTE: The event &1 is already in the list."},
    {883, 306, "L", "NOTE: The combination event &1 names itself as a member; it is dropped."},
    {883, 307, "L", "NOTE: The group event &1 names itself as a member; it is dropped."},
    {883, 308, "L", "NOTE: The event &1 has neither dates nor key names; it is dropped."},
    {883, 310, "", "Event dummy variables"},
    {883, 311, "", "Event definition table"},
    {883, 312, "", "Date key dummy variables"},
    {883, 313, "", "Date key definitions"},
    // 410 to 434: the labels of the event data set variables.
    {883, 410, "", "Event name"},
    {883, 411, "", "Start date"},
    {883, 412, "", "End date"},
    {883, 413, "", "Date interval"},
    {883, 414, "", "Start datetime"},
    {883, 415, "", "End datetime"},
    {883, 416, "", "Datetime interval"},
    {883, 417, "", "Start observation"},
    {883, 418, "", "End observation"},
    {883, 419, "", "Observation interval"},
    {883, 420, "", "Event type"},
    {883, 421, "", "Event value"},
    {883, 422, "", "Pulse interval"},
    {883, 423, "", "Periods before"},
    {883, 424, "", "Periods after"},
    {883, 425, "", "Temporary change parameter"},
    {883, 426, "", "Combination rule"},
    {883, 427, "", "Event class"},
    {883, 428, "", "Key name"},
    {883, 429, "", "Period interval"},
    {883, 430, "", "Shift"},
    {883, 431, "", "Event label"},
    {883, 432, "", "Slope before"},
    {883, 433, "", "Slope after"},
    {883, 434, "", "Locale"},
    // 440 to 472: the labels and notes of the dummy tables.
    {883, 440, "", "Time ID"},
    {883, 441, "L", "Event &1"},
    {883, 443, "", "Sum of the event variables"},
    {883, 460, "", "NOTE: A row of an event data set has a blank _NAME_ and is skipped."},
    {883, 461, "",
     "NOTE: A row of an event data set gives attributes that differ from the first row of its event; "
     "those of the first row are used."},
    {883, 462, "L", "NOTE: The event &1 is zero at every time point."},
    {883, 463, "L", "NOTE: The event &1 has the same value at every time point."},
    {883, 465, "L", "NOTE: The seasonality of the group &1 cannot be resolved; no further groups are expanded."},
    {883, 466, "L", "NOTE: The group &1 cannot be expanded; no further groups are expanded."},
    {883, 467, "L", "NOTE: The event &1 has an _ENDDATE_ before its _STARTDATE_; the row is skipped."},
    {883, 468, "L", "NOTE: The event &1 has an _ENDDT_ before its _STARTDT_; the row is skipped."},
    {883, 469, "L", "NOTE: The event &1 has an _ENDOBS_ before its _STARTOBS_; the row is skipped."},
    {883, 470, "L", "NOTE: The event &1 ends before it starts; the row is skipped."},
    {883, 471, "L", "NOTE: The event &1 has a _CLASS_ that is no event class; the row is skipped."},
    {883, 472, "L",
     "NOTE: The timing of the event &1 cannot be placed on the time axis; its values may be incomplete."},
    {883, 473, "L", "NOTE: The _PULSE_ of the event &1 is not an interval name; the event has no pulse."},
    {883, 474, "L", "NOTE: The _PERIOD_ of the event &1 is not an interval name; the event has no period."},
    // 475 to 478: words of the writer's notes 479 and 480.
    {883, 475, "", "the event data set"},
    {883, 476, "", "the statement's output"},
    {883, 477, "", "EVENT"},
    {883, 478, "", "DATEKEY"},
    {883, 479, "LLLLL",
     "NOTE: The &2 event &1 has neither timing values nor key names (&3 and &4 events need one of "
     "them); it is not written to &5."},
    {883, 480, "LLLLLLL",
     "NOTE: The &2 event &1 combines no events (&3, &4, &5 and &6 events need members); it is not "
     "written to &7."},
    {883, 500, "L", "NOTE: The event &1 is defined more than once; its last definition is used."},
    {883, 601, "", "ERROR: There is not enough memory for the event data sets."},
    {883, 602, "S", "NOTE: The key name &1 names no event; the event that uses it is dropped."},
    {883, 603, "S",
     "NOTE: The event &1 refers through its key names to an event that does not exist or cannot be "
     "followed."},
    {883, 604, "SL",
     "NOTE: The key name &1 of the event &2 names neither an event nor a date key; the event cannot be "
     "evaluated."},
    {883, 605, "S",
     "NOTE: The key names of the events &1 lead round in a loop; it is not followed, and an event that "
     "reaches it cannot be evaluated."},
    {883, 606, "SLI",
     "NOTE: The key name &1 of the event &2 is not followed: the chain of key names that reaches it is "
     "deeper than the &3 events that are followed, and an event that reaches it cannot be evaluated."},
    {883, 608, "L", "NOTE: The date key &1 has neither dates nor key names; it is dropped."},
    {883, 673, "L", "NOTE: The _PULSE_ of the event &1 is not an interval name; the event has no pulse."},
    {883, 674, "L", "NOTE: The _PERIOD_ of the event &1 is not an interval name; the event has no period."},
    // 1023: holiday and event functions.
    {1023, 352, "SS", "NOTE: &1: the holiday or event &2 is not defined."},
    {1023, 353, "SSL", "NOTE: &1: the holiday or event &2 is not defined for the locale '&3'."},
    {1023, 354, "SS", "NOTE: &1: the event &2 cannot be evaluated."},
};

// Catalogue 883 also holds the names the event engine parses back: the holiday names at
// 20 to 44 and, for each interval with seasons, its base word at a base number and its
// season names at base + 1 to base + count. Month and weekday seasons have their own
// names; every other season is the base word, '_' and the season number (QTR_1, WEEK_53),
// so that all names differ.
constexpr const char* kHolidayNames[] = {
    "EASTER",        "THANKSGIVING",       "BOXING",     "CANADA",       "CHRISTMAS",
    "FATHERS",       "HALLOWEEN",          "USINDEPENDENCE", "LABOR",    "MEMORIAL",
    "MOTHERS",       "NEWYEAR",            "THANKSGIVINGCANADA", "VALENTINES", "VICTORIA",
    "CANADAOBSERVED", "MLK",               "USPRESIDENTS", "VETERANS",   "VETERANSUSG",
    "VETERANSUSPS",  "COLUMBUS",           "JUNETEENTH", "JUNETEENTHUSG", "JUNETEENTHUSPS",
};
// Holiday name i has number 20 + i. The 25 names take 20 to 44, so CHRISTMAS (index 4) is message
// 24.
constexpr int FIRST_HOLIDAY_MESSAGE = 20;
// Their labels, as the predefined rows of an event data set carry them, at 8020 to 8044.
constexpr const char* kHolidayLabels[] = {
    "Easter Sunday",          "Thanksgiving Day (US)",   "Boxing Day",
    "Canada Day",             "Christmas Day",           "Father's Day",
    "Halloween",              "Independence Day (US)",   "Labor Day",
    "Memorial Day",           "Mother's Day",            "New Year's Day",
    "Thanksgiving Day (Canada)", "Valentine's Day",      "Victoria Day",
    "Canada Day (observed)",  "Martin Luther King Jr. Day", "Presidents' Day",
    "Veterans Day",           "Veterans Day (US government)", "Veterans Day (US postal)",
    "Columbus Day",           "Juneteenth",              "Juneteenth (US government)",
    "Juneteenth (US postal)",
};
// The constructor reads both arrays with the same index i, so the label at 8020 + i always goes
// with the name at 20 + i.
static_assert(std::size(kHolidayLabels) == std::size(kHolidayNames));
// CHRISTMAS, at index 4, has its label "Christmas Day" at 8024.
constexpr int FIRST_HOLIDAY_LABEL = 8020;

// One interval with seasons. Its word is message `base`, and season k, for k from 1 to `count`, is
// message base + k.
struct SeasonRow {
    int base;
    int count;
    const char* word;
};
// The constructor gives named seasons only to the rows with base 1200 and base 700. For those two
// rows, `count` must not exceed the 12 month names or the 7 weekday names, because season k reads
// index k - 1.
constexpr SeasonRow kSeasonRows[] = {
    {1200, 12, "MONTH"},   {400, 4, "QTR"},       {700, 7, "DAY"},      {5300, 53, "WEEK"},
    {5200, 53, "WEEKV"},   {1300, 12, "R445MON"}, {1350, 12, "R454MON"}, {1400, 12, "R544MON"},
    {370, 4, "R445QTR"},   {380, 4, "R454QTR"},   {390, 4, "R544QTR"},  {2400, 24, "HOUR"},
    {6000, 60, "MINUTE"},  {3600, 60, "SECOND"},  {1000, 36, "TENDAY"}, {1500, 24, "SEMIMONTH"},
    {200, 2, "SEMIYEAR"},
};
// The OBS cycle has a base word but no season names.
constexpr int OBS_BASE = 100;
// Season k of MONTH takes index k - 1, so 1201 is JANUARY and 1212 is DECEMBER.
constexpr const char* kMonthNames[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",
                                       "MAY",     "JUNE",     "JULY",      "AUGUST",
                                       "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
// Season k of DAY takes index k - 1, so 701 is SUNDAY and 707 is SATURDAY.
constexpr const char* kWeekdayNames[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                         "THURSDAY", "FRIDAY", "SATURDAY"};

// Every message, sorted by catalogue and number; built on first use. Each catalogue's
// numbers also index its rows directly and each row's length is kept, so that a message
// found by number costs two loads: modules read season names message by message.
struct Catalogue {
    // A deque's push_back leaves its existing elements in place. The c_str pointers that earlier
    // rows hold therefore stay valid as more texts are added.
    std::deque<std::string> texts;  // storage of the generated texts
    // Holds the texts of kMessages, the holiday arrays and the season words, plus pointers into
    // `texts`. After construction it is sorted by catalogue and then by number.
    std::vector<CatalogueMessage> rows;
    // Each entry matches the row with the same index. It is filled after the sort, so lengths[i]
    // is the length of rows[i].
    std::vector<int> lengths;  // of each row's text
    // One per catalogue, in the catalogues' sorted order. row_of_number maps a message number to
    // its position in `rows`.
    struct Direct {
        int catalogue;
        std::vector<int> row_of_number;  // -1 where the catalogue has no such number
    };
    // row_of searches this linearly. There is one entry per catalogue that has a number from 0 to
    // kMaxDirectNumber.
    std::vector<Direct> direct;

    // The text is stored first and the row then points into it. The empty `inserts` means the
    // generated names take no arguments.
    void add(int catalogue, int number, std::string text) {
        texts.push_back(std::move(text));
        rows.push_back({catalogue, number, "", texts.back().c_str()});
    }

    // The steps run in a fixed order: gather every row, sort, then index. The lengths and the
    // direct index store row positions, so they are only right once the sort is done.
    Catalogue() {
        rows.assign(std::begin(kMessages), std::end(kMessages));
        for (int i = 0; i < static_cast<int>(std::size(kHolidayNames)); ++i) {
            rows.push_back({MSGCAT_EVENTS, FIRST_HOLIDAY_MESSAGE + i, "", kHolidayNames[i]});
            rows.push_back({MSGCAT_EVENTS, FIRST_HOLIDAY_LABEL + i, "", kHolidayLabels[i]});
        }
        // OBS gets only its base word at 100, so 101 has no message.
        rows.push_back({MSGCAT_EVENTS, OBS_BASE, "", "OBS"});
        for (const SeasonRow& row : kSeasonRows) {
            rows.push_back({MSGCAT_EVENTS, row.base, "", row.word});
            for (int k = 1; k <= row.count; ++k) {
                // Named seasons are chosen by the base number, not by the word.
                if (row.base == 1200) {
                    rows.push_back({MSGCAT_EVENTS, row.base + k, "", kMonthNames[k - 1]});
                } else if (row.base == 700) {
                    rows.push_back({MSGCAT_EVENTS, row.base + k, "", kWeekdayNames[k - 1]});
                } else {
                    // For QTR, base 400, k = 1 gives message 401 with the text "QTR_1". For WEEK,
                    // k = 53 gives 5353, "WEEK_53".
                    add(MSGCAT_EVENTS, row.base + k, std::string(row.word) + "_" + std::to_string(k));
                }
            }
        }
        // Both row_of's lower_bound and the index loop below depend on this order. The loop starts
        // a new Direct each time the catalogue changes, so it needs each catalogue's rows to be
        // contiguous.
        std::sort(rows.begin(), rows.end(), [](const CatalogueMessage& a, const CatalogueMessage& b) {
            return a.catalogue != b.catalogue ? a.catalogue < b.catalogue : a.number < b.number;
        });
        for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
            const CatalogueMessage& row = rows[static_cast<std::size_t>(i)];
            // A length is kept for every row, including the rows the direct index skips. This lets
            // svc_message_pointer read lengths[row] for any row that row_of returns.
            lengths.push_back(static_cast<int>(std::strlen(row.text)));
            // A row with a number outside 0 to 65536 gets no index entry. row_of finds such a row
            // by binary search.
            if (row.number < 0 || row.number > kMaxDirectNumber) continue;
            // After the sort, a change of catalogue means a new catalogue has begun, so each
            // catalogue gets exactly one Direct.
            if (direct.empty() || direct.back().catalogue != row.catalogue) direct.push_back({row.catalogue, {}});
            std::vector<int>& index = direct.back().row_of_number;
            // The index grows to the largest number seen plus one, and the gaps are filled with
            // -1. Catalogue 883 reaches label 8044, so its index has 8045 slots.
            if (index.size() <= static_cast<std::size_t>(row.number)) index.resize(static_cast<std::size_t>(row.number) + 1, -1);
            // The first of equal numbers, as a search of the sorted rows finds it.
            if (index[static_cast<std::size_t>(row.number)] < 0) index[static_cast<std::size_t>(row.number)] = i;
        }
    }

    // The range is inclusive: 0 to 65536 are indexed directly.
    static constexpr int kMaxDirectNumber = 1 << 16;

    // The row of a message, or -1.
    int row_of(int catalogue_number, int number) const {
        // A number in range is answered only from the direct index. If the catalogue has no
        // Direct, or the slot holds -1, the answer is -1 without a search.
        if (number >= 0 && number <= kMaxDirectNumber) {
            for (const Direct& d : direct) {
                if (d.catalogue != catalogue_number) continue;
                // A number past the end of the catalogue's index has no row.
                return static_cast<std::size_t>(number) < d.row_of_number.size()
                           ? d.row_of_number[static_cast<std::size_t>(number)]
                           : -1;
            }
            return -1;
        }
        // Reached only for numbers below 0 or above 65536. The comparator orders by catalogue and
        // then by number, matching the sort.
        auto it = std::lower_bound(rows.begin(), rows.end(), std::pair{catalogue_number, number},
                                   [](const CatalogueMessage& row, std::pair<int, int> key) {
                                       return row.catalogue != key.first ? row.catalogue < key.first
                                                                         : row.number < key.second;
                                   });
        // lower_bound returns the first row not less than the key, so an exact check of both
        // fields tells a match from a neighbour.
        if (it == rows.end() || it->catalogue != catalogue_number || it->number != number) return -1;
        return static_cast<int>(it - rows.begin());
    }
};

// A function-local static is built on its first call, and C++ makes that initialisation happen
// once even with several threads. Pointers into it stay valid until the program ends.
const Catalogue& catalogue() {
    static const Catalogue instance;
    return instance;
}

// Every text insert is cut to at most 32767 bytes.
constexpr std::int64_t kMaxInsertLength = 32767;

// A null text gives an empty insert, and a negative length means up to the NUL. For example,
// ("ABCDEF", 3) gives "ABC".
std::string text_insert(const char* text, std::int64_t length) {
    if (text == nullptr) return {};
    if (length < 0) length = static_cast<std::int64_t>(std::strlen(text));
    if (length > kMaxInsertLength) length = kMaxInsertLength;
    return std::string(text, static_cast<std::size_t>(length));
}

// Reads the inserts a message takes from the caller's argument list.
std::vector<std::string> read_inserts(const CatalogueMessage& message, va_list args) {
    std::vector<std::string> inserts;
    for (const char* kind = message.inserts; *kind != '\0'; ++kind) {
        switch (*kind) {
            case 'S':
                inserts.push_back(text_insert(va_arg(args, const char*), -1));
                break;
            case 'L': {
                const int length = va_arg(args, int);
                const char* text = va_arg(args, const char*);
                // A negative L length gives an empty insert. It is not read up to the NUL the way
                // an S insert is.
                inserts.push_back(text_insert(text, length < 0 ? 0 : length));
                break;
            }
            case 'I':
                inserts.push_back(std::to_string(va_arg(args, int)));
                break;
            case 'D': {
                char buffer[32];
                // %.17g prints enough digits to round-trip a double.
                std::snprintf(buffer, sizeof buffer, "%.17g", va_arg(args, double));
                inserts.push_back(buffer);
                break;
            }
            default:
                break;
        }
    }
    return inserts;
}

// A message the host does not have: journaled as a fault, so tests see the gap.
const CatalogueMessage* lookup(Host& h, int catalogue, int number) {
    const CatalogueMessage* message = find_catalogue_message(catalogue, number);
    if (message == nullptr) {
        h.record({EntryKind::Fault, catalogue, number, {},
                  "message " + std::to_string(catalogue) + "/" + std::to_string(number) +
                      " is not in the host's catalogue"});
    }
    return message;
}

// Copies at most `capacity` bytes, adds no NUL, and returns the number of bytes copied. It returns
// 0 when there is no buffer or the capacity is not positive.
int copy_out(const std::string& text, char* buffer, int capacity) {
    if (buffer == nullptr || capacity <= 0) return 0;
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity));
    std::memcpy(buffer, text.data(), n);
    return static_cast<int>(n);
}

// The message must be found before any argument is read, because its insert letters decide how
// many arguments to take and of which types. For an unknown number, no argument is read and only
// the fault is journaled.
void put(EntryKind kind, int catalogue, int number, va_list args) {
    Host& h = host();
    const CatalogueMessage* message = lookup(h, catalogue, number);
    if (message == nullptr) return;
    JournalEntry entry{kind, catalogue, number, read_inserts(*message, args), {}};
    entry.text = expand_message(*message, entry.inserts);
    h.record(std::move(entry));
}

// Differs from svc_put_message only in the entry kind it journals.
void svc_put_call_message(int catalogue, int number, ...) {
    va_list args;
    va_start(args, number);
    put(EntryKind::CallMessage, catalogue, number, args);
    va_end(args);
}

void svc_put_message(TaskContext*, int catalogue, int number, ...) {
    va_list args;
    va_start(args, number);
    put(EntryKind::Message, catalogue, number, args);
    va_end(args);
}

// Returns the length of the expanded text that fits in the buffer. For message 441 with (3,
// "ABCDEF"), the text is "Event ABC" and the result is 9.
int svc_format_message(TaskContext*, char* buffer, int capacity, int catalogue, int number, ...) {
    Host& h = host();
    const CatalogueMessage* message = lookup(h, catalogue, number);
    if (message == nullptr) return 0;
    va_list args;
    va_start(args, number);
    const std::vector<std::string> inserts = read_inserts(*message, args);
    va_end(args);
    return copy_out(expand_message(*message, inserts), buffer, capacity);
}

// Copies the catalogue text as it stands, with its &k markers left in place.
int svc_message_text(char* buffer, int capacity, int catalogue, int number) {
    const CatalogueMessage* message = lookup(host(), catalogue, number);
    if (message == nullptr) return 0;
    return copy_out(message->text, buffer, capacity);
}

// Hands out a pointer into the catalogue's own storage, which lasts for the program, together with
// the stored length. The text is not NUL-terminated in terms of the length contract, so callers
// use the length.
int svc_message_pointer(int catalogue_number, int number, const char** text, int* length) {
    const Catalogue& all = catalogue();
    const int row = all.row_of(catalogue_number, number);
    if (row < 0) {
        // row_of already failed here, so lookup's search fails as well and journals the fault. The
        // out-parameters are then cleared.
        lookup(host(), catalogue_number, number);  // journals the gap
        if (text != nullptr) *text = nullptr;
        if (length != nullptr) *length = 0;
        return -1;
    }
    if (text != nullptr) *text = all.rows[static_cast<std::size_t>(row)].text;
    if (length != nullptr) *length = all.lengths[static_cast<std::size_t>(row)];
    return 0;
}

}  // namespace

// The rows never change after construction, so the returned pointer remains valid.
const CatalogueMessage* find_catalogue_message(int catalogue_number, int number) {
    const Catalogue& all = catalogue();
    const int row = all.row_of(catalogue_number, number);
    return row < 0 ? nullptr : &all.rows[static_cast<std::size_t>(row)];
}

// The vector is a copy, but its text pointers still point into the catalogue.
std::vector<CatalogueMessage> catalogue_messages() { return catalogue().rows; }

std::string expand_message(const CatalogueMessage& message, const std::vector<std::string>& inserts) {
    std::string out;
    for (const char* p = message.text; *p != '\0'; ++p) {
        // Only &1 to &9 are markers, one digit each: "&12" is insert 1 followed by "2". A "&"
        // before anything else, including the final NUL, is copied as it is.
        if (p[0] == '&' && p[1] >= '1' && p[1] <= '9') {
            const std::size_t k = static_cast<std::size_t>(p[1] - '1');
            // &k maps to inserts[k - 1]. A marker with no insert is dropped, so "Event &1" with no
            // inserts gives "Event ".
            if (k < inserts.size()) out += inserts[k];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Binds the five message services to their slots in the table.
void install_message_services(ServiceTable& table) {
    HOST_INSTALL(table, host_put_call_message, svc_put_call_message);
    HOST_INSTALL(table, host_put_message, svc_put_message);
    HOST_INSTALL(table, host_format_message, svc_format_message);
    HOST_INSTALL(table, host_message_text, svc_message_text);
    HOST_INSTALL(table, host_message_pointer, svc_message_pointer);
}

}  // namespace refhost
