// The host's data sets: libraries, CSV members, open data sets with their variables,
// bindings and rows (see datasets.h).
#include "host/datasets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "frame/dataset_records.h"
#include "frame/missing.h"
#include "host/csv_members.h"
#include "host/host.h"
#include "host/service_support.h"

namespace refhost {

namespace {

constexpr std::uint64_t OPEN_MAGIC = 0x44534F50454E3132ull;    // an open data set
constexpr std::uint64_t CURSOR_MAGIC = 0x4453435552534F52ull;  // a live cursor

struct OpenDataSet;

struct Cursor {
    DataSetCursor record{};             // first: the modules hold a pointer to it
    std::uint64_t magic = CURSOR_MAGIC;
    OpenDataSet* owner = nullptr;
    int capacity = 0;
    struct Bound {
        int number;
        void* buffer;
        int length;
    };
    std::vector<Bound> bound;
};

struct OpenDataSet {
    DataSetView view{};                 // first: the modules hold a pointer to it
    std::uint64_t magic = OPEN_MAGIC;
    std::string name;                   // LIBREF.MEMBER
    std::int64_t observation_count = 0;
    std::shared_ptr<const CsvMember> content;
    std::int64_t position = 0;          // 1-based row in hand; 0 before the first
    std::vector<double> row_image;      // numeric values of the row in hand
    std::vector<std::unique_ptr<Cursor>> cursors;
    // For the note of a data set closed unused: whether a variable was bound or a row or a
    // value asked for, and the variables looked for that it does not have.
    bool used = false;
    std::vector<std::string> absent;
    // For the note of a column a module looked at and left unread: what was done with each
    // column (ColumnUse bits), and whether a cursor was made to bind columns with.
    std::vector<std::uint8_t> column_use;
    bool cursor_made = false;
};

// What was done with a column of an open data set.
enum ColumnUse : std::uint8_t {
    COLUMN_FOUND = 1,      // a module found it by name
    COLUMN_EXAMINED = 2,   // ... and then asked what it is
    COLUMN_BOUND = 4,      // a cursor binds it
    COLUMN_NOTED = 8,      // the note of a column left unread is written
};

bool valid_name(std::string_view name, std::size_t max) {
    if (name.empty() || name.size() > max) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!(letter || (i > 0 && digit))) return false;
    }
    return true;
}

std::string trimmed(const char* text, std::size_t size) {
    std::size_t n = size;
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
    std::size_t start = 0;
    while (start < n && text[start] == ' ') ++start;
    return std::string(text + start, n - start);
}

// Whether a variable's name is `wanted` (upper case) in any letter case.
bool same_name(std::string_view name, std::string_view wanted) {
    if (name.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != wanted[i]) return false;
    }
    return true;
}

}  // namespace

const char* host_status_text(int status) {
    static constexpr struct {
        std::uint32_t status;
        const char* text;
    } kTexts[] = {
        {0x80008101u, "the data-set name is not a valid libref.member"},
        {0x80008102u, "no library is assigned to the libref"},
        {0x80008103u, "data set not found"},
        {0x80008104u, "the data set is not readable CSV"},
        {0x80008105u, "no such variable in the data set"},
        {0x80008106u, "bad argument to a data-set service"},
        {0x80008107u, "the data set is not open"},
        {0x80008108u, "reading a row failed"},
        {0x80008109u, "the data set cannot be read"},
        {0x80008118u, "the output data set refused the row"},
        {0x80008120u, "the scratch file cannot be opened"},
        {0x80008121u, "the scratch file is not open"},
        {0x80008122u, "the scratch file cannot be positioned there"},
        {0x80008123u, "the scratch file ends inside the record"},
        {0x80008124u, "the scratch file could not be read or written"},
        {0x80008130u, "the locale is not known"},
        {0x80008131u, "the locale name does not fit"},
        {0x80000803u, "out of memory"},
        {0x80000805u, "the host extension could not be used"},
        {0x8000080Bu, "the data set has no observations"},
        {0x8001C80Bu, "the custom interval cannot be loaded"},
        {0x803FC009u, "reading the custom interval's rows failed"},
        {0x80008026u, "no such task slot"},
        {0x80008040u, "the custom-interval extension failed"},
    };
    for (const auto& row : kTexts) {
        if (static_cast<int>(row.status) == status) return row.text;
    }
    return nullptr;
}

bool valid_libref_name(std::string_view name) { return valid_name(name, DATASET_LIBREF_MAX); }
bool valid_member_name(std::string_view name) { return valid_name(name, DATASET_MEMBER_MAX); }
// A variable name follows the rule of member names.
bool valid_variable_name(std::string_view name) { return valid_name(name, DATASET_MEMBER_MAX); }

void DataSetStore::put_work_member(std::string_view member, std::string csv) {
    work_[upper(member)] = std::move(csv);
    parsed_.erase("WORK." + upper(member));
}

int DataSetStore::write_member(const MemberPlace& place, const std::string& csv) {
    parsed_.erase(place.name);
    if (place.work) {
        work_[place.member] = csv;
        return 0;
    }
    std::ofstream out(place.path, std::ios::binary | std::ios::trunc);
    out << csv;
    out.close();
    return out ? 0 : DATASET_NOT_FOUND;
}

const std::string* DataSetStore::work_member(std::string_view member) const {
    auto it = work_.find(upper(member));
    return it == work_.end() ? nullptr : &it->second;
}

void DataSetStore::remove_work_member(std::string_view member) {
    work_.erase(upper(member));
    parsed_.erase("WORK." + upper(member));
}

int DataSetStore::locate(std::string_view libref, std::string_view member, MemberPlace* place) const {
    const std::string ref = upper(libref);
    place->member = upper(member);
    if ((!ref.empty() && !valid_libref_name(ref)) || !valid_member_name(place->member)) return DATASET_BAD_NAME;
    place->work = ref.empty() || ref == "WORK";
    place->name = (place->work ? std::string("WORK") : ref) + "." + place->member;
    place->path.clear();
    if (place->work) return 0;
    auto it = libraries_.find(ref);
    if (it == libraries_.end()) return DATASET_NO_LIBRARY;
    std::string file = place->member;
    for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    place->path = std::filesystem::path(it->second) / (file + ".csv");
    return 0;
}

namespace {

// Why a member's file cannot be read, in words: "hols/x.csv is a folder".
std::string unreadable_file(const std::filesystem::path& path, const struct stat* status, int error) {
    if (status != nullptr && S_ISDIR(status->st_mode)) return path.string() + " is a folder";
    if (status != nullptr) return path.string() + " is not a regular file";
    return "cannot read " + path.string() + ": " + std::strerror(error);
}

// Opens a member's file for reading: 0 with the descriptor and the stamp of its content
// (path, size and modification time), DATASET_NOT_FOUND when there is no such file, or
// DATASET_CANNOT_READ when it exists but cannot be read (no permission, or a folder, a
// FIFO or another file that is not a regular one, which is never opened); *why says which.
int open_member_file(const std::filesystem::path& path, int* fd, std::string* stamp, std::string* why) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        const int error = errno;
        *why = error == ENOENT || error == ENOTDIR ? "there is no file " + path.string()
                                                   : unreadable_file(path, nullptr, error);
        return error == ENOENT || error == ENOTDIR ? DATASET_NOT_FOUND : DATASET_CANNOT_READ;
    }
    if (!S_ISREG(status.st_mode)) {
        *why = unreadable_file(path, &status, 0);
        return DATASET_CANNOT_READ;
    }
    // Not blocking, and checked again once open, in case the file was replaced meanwhile.
    *fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (*fd < 0) {
        const int error = errno;
        *why = error == ENOENT ? "there is no file " + path.string() : unreadable_file(path, nullptr, error);
        return error == ENOENT ? DATASET_NOT_FOUND : DATASET_CANNOT_READ;
    }
    if (::fstat(*fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        *why = unreadable_file(path, &status, errno);
        ::close(*fd);
        return DATASET_CANNOT_READ;
    }
    *stamp = path.string() + "|" + std::to_string(status.st_size) + "|" + std::to_string(status.st_mtim.tv_sec) +
             "." + std::to_string(status.st_mtim.tv_nsec);
    return 0;
}

}  // namespace

int DataSetStore::content(const MemberPlace& place, std::shared_ptr<const CsvMember>* content, std::string* why) {
    std::string ignored;
    if (why == nullptr) why = &ignored;
    // A member is parsed once and shared until it changes: a WORK member until it is
    // replaced, a file while its size and modification time stay the same.
    std::string stamp = "work";
    int fd = -1;
    if (place.work) {
        if (work_.find(place.member) == work_.end()) {
            *why = "the in-memory library WORK holds no member " + place.member;
            return DATASET_NOT_FOUND;
        }
    } else if (const int status = open_member_file(place.path, &fd, &stamp, why); status != 0) {
        return status;
    }
    if (auto cached = parsed_.find(place.name); cached != parsed_.end() && cached->second.first == stamp) {
        if (fd >= 0) ::close(fd);
        *content = cached->second.second;
        return 0;
    }
    auto parsed = std::make_shared<CsvMember>();
    CsvProblem problem;
    const int status = place.work ? read_csv_member(work_.at(place.member), parsed.get(), &problem)
                                  : read_csv_member_file(fd, parsed.get(), &problem);
    if (fd >= 0) ::close(fd);
    if (status != 0) {
        // "hols/x.csv, line 2: why", or "line 2: why" for a member in memory.
        *why = place.work ? "" : place.path.string();
        if (problem.line > 0) *why += (why->empty() ? "line " : ", line ") + std::to_string(problem.line);
        *why += (why->empty() ? "" : ": ") + problem.reason;
        return status;
    }
    parsed_[place.name] = {stamp, parsed};
    *content = std::move(parsed);
    return 0;
}

const CsvColumn* DataSetStore::open_column(const void* view, int number) const {
    auto it = open_.find(const_cast<void*>(view));
    if (it == open_.end()) return nullptr;
    const auto* data_set = static_cast<const OpenDataSet*>(*it);
    if (number < 1 || static_cast<std::size_t>(number) > data_set->content->columns.size()) return nullptr;
    return &data_set->content->columns[static_cast<std::size_t>(number - 1)];
}

std::int64_t DataSetStore::row_in_hand(const void* view) const {
    auto it = open_.find(const_cast<void*>(view));
    if (it == open_.end()) return 0;
    const auto* data_set = static_cast<const OpenDataSet*>(*it);
    return data_set->position >= 1 && data_set->position <= data_set->content->rows ? data_set->position : 0;
}

std::vector<std::string> DataSetStore::open_names() const {
    std::vector<std::string> names;
    for (void* open : open_) names.push_back(static_cast<OpenDataSet*>(open)->name);
    std::sort(names.begin(), names.end());
    return names;
}

void DataSetStore::list_live(std::vector<LiveResource>& out) const {
    for (const std::string& name : open_names()) out.push_back({"data sets", name + " open", false});
}

void DataSetStore::list_leaks(std::vector<std::string>& out) const {
    for (const std::string& name : open_names()) out.push_back("data set " + name + " left open");
}

// The services, with access to the store's accounting.
struct DataSetServices {
    static DataSetStore& store() { return host().data_sets(); }

    static OpenDataSet* open_data_set(void* handle, const char* service) {
        auto* data_set = static_cast<OpenDataSet*>(handle);
        if (handle == nullptr || store().open_.count(handle) == 0) {
            fault(std::string(service) + " on a data set that is not open");
            return nullptr;
        }
        return data_set;
    }

    static Cursor* live_cursor(void* handle, const char* service) {
        auto* cursor = static_cast<Cursor*>(handle);
        if (cursor == nullptr || store().open_.count(cursor->owner) == 0) {
            fault(std::string(service) + " on a cursor whose data set is not open");
            return nullptr;
        }
        for (const auto& owned : cursor->owner->cursors) {
            if (owned.get() == cursor) return cursor;
        }
        fault(std::string(service) + " on a cursor that was freed");
        return nullptr;
    }

    static int read_row(ViewReader* reader) {
        if (reader == nullptr || reader->view == nullptr) return DATASET_BAD_ARGUMENT;
        OpenDataSet* data_set = open_data_set(reader->view, "row read");
        if (data_set == nullptr) return DATASET_NOT_OPEN;
        data_set->used = true;
        DataSetStore& s = store();
        if (s.read_countdown_ > 0 && --s.read_countdown_ == 0) return s.read_failure_;
        std::int64_t target = 0;
        switch (reader->request) {
            case READ_NEXT: target = data_set->position + 1; break;
            case READ_LAST: target = data_set->content->rows; break;
            case READ_NUMBERED: target = reader->row_number; break;
            default: return DATASET_BAD_ARGUMENT;
        }
        if (target < 1 || target > data_set->content->rows) {
            data_set->position = data_set->content->rows + 1;
            data_set->view.current_row = nullptr;
            reader->row = nullptr;
            return DATASET_END_OF_ROWS;
        }
        data_set->position = target;
        const auto index = static_cast<std::size_t>(target - 1);
        for (std::size_t c = 0; c < data_set->content->columns.size(); ++c) {
            const CsvColumn& column = data_set->content->columns[c];
            data_set->row_image[c] = column.numeric ? column.numbers[index] : MISSING;
        }
        reader->row = data_set->row_image.data();
        return 0;
    }

    static int dataset_open(void** handle, void* name_record, ...) {
        if (handle == nullptr || name_record == nullptr) return DATASET_BAD_ARGUMENT;
        *handle = nullptr;
        const auto* open_spec = static_cast<const DataSetOpenSpec*>(name_record);
        if (open_spec->member_length < 1 || open_spec->member_length > DATASET_MEMBER_MAX) return DATASET_BAD_NAME;
        DataSetStore& s = store();
        DataSetStore::MemberPlace place;
        const std::string_view member(open_spec->member, static_cast<std::size_t>(open_spec->member_length));
        const std::string libref = trimmed(open_spec->libref, sizeof open_spec->libref);
        if (const int status = s.locate(libref, member, &place); status != 0) {
            note_not_opened(libref, member, status);
            return status;
        }
        std::shared_ptr<const CsvMember> content;
        std::string why;
        if (const int status = s.content(place, &content, &why); status != 0) {
            const bool found = status != DATASET_NOT_FOUND;
            host().note(NOTE_DATA_SET_NOT_OPENED, {place.name, why},
                        "the data set " + place.name + (found ? " cannot be read: " : " cannot be opened: ") + why);
            return status;
        }
        note_bad_dates(place.name, *content);
        auto data_set = std::make_unique<OpenDataSet>();
        data_set->name = place.name;
        data_set->content = std::move(content);
        data_set->row_image.assign(data_set->content->columns.size(), MISSING);
        data_set->column_use.assign(data_set->content->columns.size(), 0);
        static constexpr DataSetOperations kOperations{&read_row, nullptr, nullptr, nullptr};
        data_set->view.operations = &kOperations;
        data_set->view.row_image_size = static_cast<std::uint32_t>(data_set->row_image.size() * sizeof(double));
        auto count = s.observation_counts_.find(data_set->name);
        data_set->observation_count = count != s.observation_counts_.end() ? count->second : data_set->content->rows;
        OpenDataSet* opened = data_set.release();
        s.open_.insert(opened);
        ++s.opened_;
        *handle = &opened->view;
        return 0;
    }

    // The note of a data set whose name cannot be placed: a libref or member that is no
    // valid name, or a libref no library is assigned to.
    static void note_not_opened(const std::string& libref, std::string_view member, int status) {
        const std::string ref = upper(libref);
        const std::string name = (ref.empty() ? std::string("WORK") : ref) + "." + upper(member);
        std::string why;
        if (status == DATASET_NO_LIBRARY) {
            why = "no library is assigned to the libref " + ref;
        } else if (!ref.empty() && !valid_libref_name(ref)) {
            why = ref + " is not a valid libref";
        } else {
            why = upper(member) + " is not a valid member name";
        }
        host().note(NOTE_DATA_SET_NOT_OPENED, {name, why}, "the data set " + name + " cannot be opened: " + why);
    }

    // The notes of the cells of a member written as ISO dates that are no date of the
    // calendar, one per column.
    static void note_bad_dates(const std::string& name, const CsvMember& content) {
        for (const CsvColumn& column : content.columns) {
            if (!column.numeric || column.bad_dates == 0) continue;
            const std::string line = std::to_string(column.first_bad_date.line);
            const std::int64_t more = column.bad_dates - 1;
            host().note(NOTE_CELLS_NOT_DATES,
                        {name, column.name, line, column.first_bad_date.text, std::to_string(column.bad_dates)},
                        "the data set " + name + ": line " + line + ", column " + column.name + ": " +
                            column.first_bad_date.text +
                            " is no valid date or datetime (the calendar runs from 1582-01-01 to 20000-12-31); " +
                            (more == 0 ? std::string("it is read as a missing value")
                                       : "it and " + std::to_string(more) + " more " + (more == 1 ? "cell" : "cells") +
                                             " of the column are read as missing values"));
        }
    }

    // The note of each column that a module found by name and asked what it is, but did not
    // bind, although it made a cursor to bind columns with: the module reads the column only
    // when it has the other type (an event data set's _NAME_ of numbers, a custom interval's
    // BEGIN of text), so it reads nothing from it. A column is noted once per open, when the
    // module finishes its binding or, when it gives up before that, at the close. A column of
    // only empty cells and "." is not: unread, it reads as it would as text.
    static void note_columns_left_unread(OpenDataSet& data_set) {
        if (!data_set.cursor_made) return;
        for (std::size_t c = 0; c < data_set.column_use.size(); ++c) {
            std::uint8_t& use = data_set.column_use[c];
            if ((use & COLUMN_EXAMINED) == 0 || (use & (COLUMN_BOUND | COLUMN_NOTED)) != 0) continue;
            use |= COLUMN_NOTED;
            const CsvColumn& column = data_set.content->columns[c];
            if (column.numeric && !column.holds_values) continue;
            const std::string start = "the data set " + data_set.name + ": the column " + column.name +
                                      " is read as " + (column.numeric ? "numeric" : "text") +
                                      ", which the module that looked it up does not read, so it reads nothing from it";
            if (column.numeric) {
                host().note(NOTE_COLUMN_LEFT_UNREAD, {data_set.name, column.name, "numeric"},
                            start + "; the header cell " + column.name + ":$ makes the column text");
            } else if (column.text_by_format) {
                const std::string format = format_text(column.format, column.format_width, column.format_decimals);
                host().note(NOTE_COLUMN_LEFT_UNREAD, {data_set.name, column.name, "text", format},
                            start + ": its header names the format " + format);
            } else {
                const std::string line = std::to_string(column.first_text.line);
                host().note(NOTE_COLUMN_LEFT_UNREAD, {data_set.name, column.name, "text", line, column.first_text.text},
                            start + ": its cell " + column.first_text.text + " on line " + line +
                                " is neither a number nor an ISO date (such as 2021-12-25)");
            }
        }
    }

    // The note of a variable looked up by a name that several columns have: the first of
    // them is the one read.
    static void note_duplicate_column(const OpenDataSet& data_set, const std::string& wanted) {
        std::vector<std::string> inserts{data_set.name, ""};
        for (std::size_t c = 0; c < data_set.content->columns.size(); ++c) {
            if (!same_name(data_set.content->columns[c].name, wanted)) continue;
            if (inserts[1].empty()) inserts[1] = data_set.content->columns[c].name;
            inserts.push_back(std::to_string(c + 1));
        }
        std::string list;
        for (std::size_t i = 2; i < inserts.size(); ++i) {
            list += (i == 2 ? "" : i + 1 == inserts.size() ? " and " : ", ") + inserts[i];
        }
        std::string text = "the data set " + data_set.name + " has " + std::to_string(inserts.size() - 2) +
                           " columns named " + inserts[1] + " (columns " + list + " of its header): the first, column " +
                           inserts[2] + ", is read";
        host().note(NOTE_DUPLICATE_COLUMN, std::move(inserts), std::move(text));
    }

    // The note of a data set closed unused (no variable bound, no row asked for) after a
    // module looked in vain for a variable in it (an event data set without _NAME_, a
    // custom interval's without BEGIN): the module found nothing to read in it.
    static void note_closed_unread(const OpenDataSet& data_set) {
        if (data_set.used || data_set.absent.empty()) return;
        std::string variables;
        for (const std::string& name : data_set.absent) variables += (variables.empty() ? "" : ", ") + name;
        std::vector<std::string> inserts{data_set.name};
        inserts.insert(inserts.end(), data_set.absent.begin(), data_set.absent.end());
        host().note(NOTE_DATA_SET_CLOSED_UNREAD, std::move(inserts),
                    "the data set " + data_set.name + " is closed without a row read: it has no " +
                        (data_set.absent.size() == 1 ? "variable " : "variables ") + variables +
                        ", which a module looked for");
    }

    static int dataset_close(void* handle, int) {
        OpenDataSet* data_set = open_data_set(handle, "close");
        if (data_set == nullptr) return DATASET_NOT_OPEN;
        note_columns_left_unread(*data_set);
        note_closed_unread(*data_set);
        store().open_.erase(data_set);
        ++store().closed_;
        delete data_set;
        return 0;
    }

    static int dataset_attribute(void* handle, int attribute, void* value) {
        OpenDataSet* data_set = open_data_set(handle, "attribute");
        if (data_set == nullptr) return DATASET_NOT_OPEN;
        if (value == nullptr) return DATASET_BAD_ARGUMENT;
        switch (attribute) {
            case DATASET_ATTRIBUTE_OBSERVATIONS:
            case DATASET_ATTRIBUTE_LOGICAL_COUNT:
                std::memcpy(value, &data_set->observation_count, sizeof(std::int64_t));
                return 0;
            case DATASET_ATTRIBUTE_VARIABLES: {
                const auto variables = static_cast<std::int64_t>(data_set->content->columns.size());
                std::memcpy(value, &variables, sizeof variables);
                return 0;
            }
            case DATASET_ATTRIBUTE_ROW_LENGTH: {
                const std::int64_t length = data_set->view.row_image_size;
                std::memcpy(value, &length, sizeof length);
                return 0;
            }
            case DATASET_ATTRIBUTE_LABEL: {
                // A CSV member carries no label: length 0 and 256 blanks.
                DataSetLabel label;
                label.length = 0;
                std::memset(label.text, ' ', sizeof label.text);
                std::memcpy(value, &label, sizeof label);
                return 0;
            }
            case DATASET_ATTRIBUTE_ENCODING: {
                const std::int64_t encoding = DATASET_ENCODING_UTF8;
                std::memcpy(value, &encoding, sizeof encoding);
                return 0;
            }
            default: return DATASET_BAD_ARGUMENT;
        }
    }

    static int find_variable(void* handle, const char* name, int length, int* number, int) {
        OpenDataSet* data_set = open_data_set(handle, "find variable");
        if (data_set == nullptr) return DATASET_NOT_OPEN;
        if (number != nullptr) *number = 0;
        if (name == nullptr || length < 1 || number == nullptr) return DATASET_BAD_ARGUMENT;
        const std::string wanted = upper(trimmed(name, static_cast<std::size_t>(length)));
        // The first column of the name is the one found; a name that several columns have
        // is noted.
        std::size_t first = 0;
        int count = 0;
        for (std::size_t c = data_set->content->columns.size(); c-- > 0;) {
            if (same_name(data_set->content->columns[c].name, wanted)) {
                first = c + 1;
                ++count;
            }
        }
        if (count > 0) {
            *number = static_cast<int>(first);
            data_set->column_use[first - 1] |= COLUMN_FOUND;
            if (count > 1) note_duplicate_column(*data_set, wanted);
            return 0;
        }
        if (std::find(data_set->absent.begin(), data_set->absent.end(), wanted) == data_set->absent.end()) {
            data_set->absent.push_back(wanted);
        }
        return DATASET_NO_VARIABLE;
    }

    static const CsvColumn* column_of(OpenDataSet* data_set, int number) {
        if (number < 1 || static_cast<std::size_t>(number) > data_set->content->columns.size()) return nullptr;
        return &data_set->content->columns[static_cast<std::size_t>(number - 1)];
    }

    static int variable_info(void* handle, int number, void* info) {
        OpenDataSet* data_set = open_data_set(handle, "variable information");
        if (data_set == nullptr) return DATASET_NOT_OPEN;
        const CsvColumn* column = column_of(data_set, number);
        if (column == nullptr || info == nullptr) return DATASET_NO_VARIABLE;
        std::uint8_t& use = data_set->column_use[static_cast<std::size_t>(number - 1)];
        if ((use & COLUMN_FOUND) != 0) use |= COLUMN_EXAMINED;
        VariableDescriptor descriptor{};
        descriptor.format_width = column->format_width;
        descriptor.format_decimals = column->format_decimals;
        descriptor.length = column->numeric ? 8 : column->width;
        descriptor.name_length = static_cast<std::int16_t>(column->name.size());
        descriptor.label_length = 0;
        descriptor.type = column->numeric ? VARIABLE_NUMERIC : VARIABLE_CHARACTER;
        descriptor.name = column->name.c_str();
        descriptor.label = "";
        descriptor.format_name = column->format.c_str();
        descriptor.format_name_length = static_cast<std::int16_t>(column->format.size());
        std::memcpy(info, &descriptor, sizeof descriptor);
        return 0;
    }

    static int binding_create(void* handle, int count, void** binding) {
        OpenDataSet* data_set = open_data_set(handle, "binding create");
        if (binding != nullptr) *binding = nullptr;
        if (data_set == nullptr) return DATASET_NOT_OPEN;
        if (binding == nullptr || count < 1) return DATASET_BAD_ARGUMENT;
        auto cursor = std::make_unique<Cursor>();
        cursor->owner = data_set;
        cursor->capacity = count;
        data_set->cursor_made = true;
        *binding = &cursor->record;
        data_set->cursors.push_back(std::move(cursor));
        return 0;
    }

    static int binding_bind(void* binding, int number, int, void* buffer, int length, int, int, int) {
        Cursor* cursor = live_cursor(binding, "bind");
        if (cursor == nullptr) return DATASET_NOT_OPEN;
        const CsvColumn* column = column_of(cursor->owner, number);
        if (column == nullptr) return DATASET_NO_VARIABLE;
        if (buffer == nullptr || length < 1 || static_cast<int>(cursor->bound.size()) >= cursor->capacity) {
            return DATASET_BAD_ARGUMENT;
        }
        cursor->bound.push_back({number, buffer, length});
        cursor->owner->used = true;
        cursor->owner->column_use[static_cast<std::size_t>(number - 1)] |= COLUMN_BOUND;
        // Only the columns _NAME_ and _KEYNAME_ count such cells (csv_members.h).
        if (column->blank_inside_cells > 0) note_names_cut_at_blank(*cursor->owner, *column, length);
        return 0;
    }

    // The note of an event data set's _NAME_ or _KEYNAME_ column bound by a module (only the
    // event engine binds columns of these names) whose cells hold blanks between other
    // characters: the modules read a name from the `length` bytes they bind, left-justified,
    // up to its first blank, so "NEW YEAR" names the event NEW, and the rows of NEW YEAR,
    // NEW and NEW YORK are one event. Blanks only before or after a name lose nothing.
    static void note_names_cut_at_blank(const OpenDataSet& data_set, const CsvColumn& column, int length) {
        std::string_view read = column.text(static_cast<std::size_t>(column.first_blank_inside_row));
        read = read.substr(0, static_cast<std::size_t>(length));
        const std::size_t start = std::min(read.find_first_not_of(' '), read.size());
        read = read.substr(start, read.find(' ', start) - start);
        const std::string name(read);
        const std::string line = std::to_string(column.first_blank_inside.line);
        const std::string& cell = column.first_blank_inside.text;
        const std::int64_t more = column.blank_inside_cells - 1;
        // A blank beyond the bytes bound leaves the name cut by its length instead.
        const bool by_length = start + name.size() == static_cast<std::size_t>(length);
        std::string text = "the data set " + data_set.name + ": line " + line + ", column " + column.name + ": \"" +
                           cell + "\" is read as " + (name.empty() ? "a blank name" : "the name " + name) +
                           ", since a name ends at its first blank" +
                           (by_length || name.empty() ? " or after " + std::to_string(length) + " characters"
                                                      : std::string());
        if (more > 0) {
            text += "; " + std::to_string(more) + " more " +
                    (more == 1 ? "cell of the column holds" : "cells of the column hold") +
                    " a blank between other characters";
        }
        host().note(NOTE_NAME_CUT_AT_BLANK,
                    {data_set.name, column.name, line, cell, name, std::to_string(column.blank_inside_cells)},
                    std::move(text));
    }

    static int binding_release(void* binding) {
        return live_cursor(binding, "binding release") != nullptr ? 0 : DATASET_NOT_OPEN;
    }

    static int binding_finish(void* handle) {
        OpenDataSet* data_set = open_data_set(handle, "binding finish");
        if (data_set == nullptr) return DATASET_NOT_OPEN;
        note_columns_left_unread(*data_set);
        return 0;
    }

    static void cursor_free(void* binding) {
        Cursor* cursor = live_cursor(binding, "cursor free");
        if (cursor == nullptr) return;
        auto& cursors = cursor->owner->cursors;
        cursors.erase(std::remove_if(cursors.begin(), cursors.end(),
                                     [&](const auto& owned) { return owned.get() == cursor; }),
                      cursors.end());
    }

    // Copies one variable of the row in hand into a buffer of `length` bytes.
    static void copy_value(const OpenDataSet& data_set, const CsvColumn& column, void* buffer, int length) {
        const auto index = static_cast<std::size_t>(data_set.position - 1);
        if (column.numeric) {
            if (length == 8) std::memcpy(buffer, &column.numbers[index], 8);
            return;  // a numeric value never goes into a buffer of another size
        }
        const std::string_view text = column.text(index);
        const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(length));
        std::memcpy(buffer, text.data(), n);
        std::memset(static_cast<char*>(buffer) + n, ' ', static_cast<std::size_t>(length) - n);
    }

    static bool has_row(const OpenDataSet& data_set) {
        return data_set.position >= 1 && data_set.position <= data_set.content->rows;
    }

    static int dataset_next(void* binding, int) {
        Cursor* cursor = live_cursor(binding, "next");
        if (cursor == nullptr) return DATASET_NOT_OPEN;
        cursor->owner->used = true;
        const OpenDataSet& data_set = *cursor->owner;
        if (!has_row(data_set)) return DATASET_END_OF_ROWS;
        for (const Cursor::Bound& bound : cursor->bound) {
            copy_value(data_set, *column_of(cursor->owner, bound.number), bound.buffer, bound.length);
        }
        return 0;
    }

    static int read_value(void* handle, int number, void* buffer) {
        OpenDataSet* data_set = open_data_set(handle, "read value");
        if (data_set == nullptr) return DATASET_NOT_OPEN;
        data_set->used = true;
        const CsvColumn* column = column_of(data_set, number);
        if (column == nullptr || buffer == nullptr) return DATASET_NO_VARIABLE;
        if (!has_row(*data_set)) return DATASET_END_OF_ROWS;
        DataSetStore& s = store();
        if (s.value_read_countdown_ > 0 && --s.value_read_countdown_ == 0) return s.value_read_failure_;
        copy_value(*data_set, *column, buffer, column->numeric ? 8 : column->width);
        return 0;
    }

    static int set_mode(void* handle, int) {
        OpenDataSet* data_set = open_data_set(handle, "set mode");
        if (data_set == nullptr) return DATASET_NOT_OPEN;
        data_set->position = 0;
        data_set->view.current_row = nullptr;
        return 0;
    }

    // Splits a data-set name at its dots (datasets.h).
    static int split_name(int kind, const char* text, int length, int* count, int capacity, void* parts, void*) {
        if (count != nullptr) *count = 0;
        if (kind != NAME_KIND_DATA_SET || text == nullptr || length < 1 || count == nullptr || capacity < 1 ||
            parts == nullptr) {
            return DATASET_BAD_ARGUMENT;
        }
        const std::string_view name(text, static_cast<std::size_t>(length));
        std::vector<std::string> found;
        std::size_t start = 0;
        for (;;) {
            const std::size_t dot = name.find('.', start);
            const std::string_view part = name.substr(start, dot == std::string_view::npos ? name.npos : dot - start);
            found.push_back(trimmed(part.data(), part.size()));
            if (dot == std::string_view::npos) break;
            start = dot + 1;
        }
        if (static_cast<int>(found.size()) > capacity) return DATASET_BAD_NAME;
        auto* out = static_cast<NamePart*>(parts);
        for (const std::string& part : found) {
            if (part.empty() || part.size() > sizeof out->text) return DATASET_BAD_NAME;
        }
        for (std::size_t i = 0; i < found.size(); ++i) {
            std::memset(&out[i], 0, sizeof out[i]);
            out[i].length = static_cast<std::int16_t>(found[i].size());
            std::memcpy(out[i].text, found[i].data(), found[i].size());
        }
        *count = static_cast<int>(found.size());
        return 0;
    }

    static int put_view_status(void*, int status, int mode) {
        if (status < 0) host().record({EntryKind::Status, mode, status, {"view"}, {}});
        return status;
    }
};

void install_dataset_services(ServiceTable& table) {
    HOST_INSTALL(table, host_dataset_open, DataSetServices::dataset_open);
    HOST_INSTALL(table, host_dataset_close, DataSetServices::dataset_close);
    HOST_INSTALL(table, host_dataset_attribute, DataSetServices::dataset_attribute);
    HOST_INSTALL(table, host_dataset_find_variable, DataSetServices::find_variable);
    HOST_INSTALL(table, host_variable_info, DataSetServices::variable_info);
    HOST_INSTALL(table, host_binding_create, DataSetServices::binding_create);
    HOST_INSTALL(table, host_binding_bind, DataSetServices::binding_bind);
    HOST_INSTALL(table, host_binding_release, DataSetServices::binding_release);
    HOST_INSTALL(table, host_dataset_binding_finish, DataSetServices::binding_finish);
    HOST_INSTALL(table, host_cursor_free, DataSetServices::cursor_free);
    HOST_INSTALL(table, host_dataset_next, DataSetServices::dataset_next);
    HOST_INSTALL(table, host_dataset_read_value, DataSetServices::read_value);
    HOST_INSTALL(table, host_dataset_set_mode, DataSetServices::set_mode);
    HOST_INSTALL(table, host_put_view_status, DataSetServices::put_view_status);
    HOST_INSTALL(table, host_split_name, DataSetServices::split_name);
}

DataSetStore::~DataSetStore() {
    // What the task left open goes with the host (tests find it through Host::leaks first).
    for (void* open : open_) delete static_cast<OpenDataSet*>(open);
}

}  // namespace refhost
