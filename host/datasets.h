// The reference host's data sets (datasets.cpp).
//
// Libraries. A libref maps to a folder (Host::libraries); WORK and the blank libref are
// memory, whose members the host's user puts there (put_work_member). Librefs match
// [A-Z_][A-Z0-9_]{0,7} and members [A-Z_][A-Z0-9_]{0,31}, without regard to case; any
// other name fails to open, so a name never becomes a path. A member of a folder is the
// CSV file named after the member in lower case with the extension ".csv".
//
// Members. RFC 4180 CSV in UTF-8 with a header row, read into typed columns by
// csv_members.h. A member is parsed once and shared by its opens until it changes.
//
// Reading. host_dataset_open gives a DataSetView whose read operation (slot 0) takes a
// ViewReader: request READ_NEXT, READ_LAST or READ_NUMBERED (row_number) positions the
// data set on a row and answers 0, or DATASET_END_OF_ROWS when there is no such row. The
// values of the row go into the bound buffers with host_dataset_next(cursor, 0). A
// numeric variable fills a buffer of 8 bytes (a buffer of another length is skipped); a
// character variable fills its buffer blank-padded. host_dataset_set_mode rewinds.
// host_put_view_status answers the status it is given, journalling failures (negative).
//
// Accounting. Every open and close is counted; the store is a kind of resource, so that a
// data set left open shows in Host::leaks and to the allocation-failure sweep. Failures of
// row reads (fail_read) and of value reads (fail_value_read) can be injected, and the
// observation count a data set reports can be set (set_observation_count) to reach counts
// no file holds.
//
// Notes. What the host's user gave that cannot serve is said once per call as a host note
// (Host::note): a data set that cannot be opened or read, with the file looked for or the
// line of the member that could not be read (at host_dataset_open); the cells of a member
// written as ISO dates that are no date of the calendar, read as missing values (at
// host_dataset_open, one note per column); a column that a module found by name and asked
// what it is (host_variable_info), then left unbound although it made a cursor to bind
// columns with, since it reads only the other type there, with the type it is read as (at
// host_dataset_binding_finish, or at host_dataset_close when the module closes it before:
// an event data set's _NAME_ of numbers, a _STARTDATE_ of text, a custom interval's BEGIN of
// text); a variable looked up by a name that several columns have, of which the first is
// read (at host_dataset_find_variable); a data set closed unused (no variable bound, no
// row asked for) after a module looked in vain for variables in it (at host_dataset_close:
// an event data set without _NAME_); an event data set's _NAME_ or _KEYNAME_ column whose
// cells hold a blank between other characters, which the modules read only up to the
// blank, with the first such cell and the name read from it (at host_binding_bind: only the
// event engine binds columns of these names).
//
// Names. host_split_name splits a data-set name (kind NAME_KIND_DATA_SET) at its dots into
// NameParts: "LIBREF.MEMBER" is two parts, "MEMBER" one. Blanks around the name and around
// each part are dropped. It fails (DATASET_BAD_NAME, no part counted) for more parts than
// the caller has room for, an empty part, or a part longer than a NamePart holds; whether
// the parts are valid names is left to the open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/resources.h"

namespace refhost {

class Host;
struct CsvMember;
struct CsvColumn;

// Statuses of the data-set services (negative: failures).
inline constexpr int DATASET_BAD_NAME = static_cast<int>(0x80008101u);
inline constexpr int DATASET_NO_LIBRARY = static_cast<int>(0x80008102u);
inline constexpr int DATASET_NOT_FOUND = static_cast<int>(0x80008103u);
inline constexpr int DATASET_UNREADABLE = static_cast<int>(0x80008104u);
inline constexpr int DATASET_NO_VARIABLE = static_cast<int>(0x80008105u);
inline constexpr int DATASET_BAD_ARGUMENT = static_cast<int>(0x80008106u);
inline constexpr int DATASET_NOT_OPEN = static_cast<int>(0x80008107u);
inline constexpr int DATASET_READ_FAILED = static_cast<int>(0x80008108u);
// The member exists but cannot be read: no permission, not a regular file (a folder, a
// FIFO ...), or reading it failed.
inline constexpr int DATASET_CANNOT_READ = static_cast<int>(0x80008109u);
// Answer of a read when there is no such row (not a failure).
inline constexpr int DATASET_END_OF_ROWS = 0x801;

// What a status the host or the custom-interval set-up reports means ("data set not
// found"), or null for a status it does not know.
const char* host_status_text(int status);

// Whether a text is a valid libref, member or variable name (any case).
bool valid_libref_name(std::string_view name);
bool valid_member_name(std::string_view name);
bool valid_variable_name(std::string_view name);

class DataSetStore final : public ResourceKind {
public:
    DataSetStore() = default;
    ~DataSetStore() override;
    DataSetStore(const DataSetStore&) = delete;
    DataSetStore& operator=(const DataSetStore&) = delete;

    // Libraries: upper-case libref to folder (WORK and the blank libref are memory).
    std::map<std::string, std::string>& libraries() { return libraries_; }

    // Where a member lives: in memory (WORK) or as a CSV file in a library's folder.
    struct MemberPlace {
        std::string name;             // LIBREF.MEMBER, upper case; WORK for memory
        std::string member;           // MEMBER, upper case
        bool work = false;
        std::filesystem::path path;   // the member's file; empty for WORK
    };
    // Places a libref (empty for WORK) and a member, in any case: 0, DATASET_BAD_NAME or
    // DATASET_NO_LIBRARY. Whether the member exists is not asked.
    int locate(std::string_view libref, std::string_view member, MemberPlace* place) const;
    // The member's parsed content, shared with every open of it until the member changes:
    // 0, DATASET_NOT_FOUND, DATASET_CANNOT_READ or DATASET_UNREADABLE. On failure *why
    // (when given) says what was looked for or what could not be read, in words: "there is
    // no file hols/holz.csv", "hols/bad.csv, line 2: a quoted cell begins on this line and
    // is never closed".
    int content(const MemberPlace& place, std::shared_ptr<const CsvMember>* content, std::string* why = nullptr);

    // Replaces the member at `place` with CSV text (a WORK member in memory, a library's
    // member as its file) and drops its cached parse: 0, or DATASET_NOT_FOUND when the file
    // cannot be written.
    int write_member(const MemberPlace& place, const std::string& csv);

    // A WORK member held in memory as CSV text; replaces one of the same name.
    void put_work_member(std::string_view member, std::string csv);
    void remove_work_member(std::string_view member);
    // The CSV text of a WORK member (any case), or null when WORK has no such member.
    const std::string* work_member(std::string_view member) const;

    // For the output layouts that copy input variables (output_datasets.h): column
    // `number` (1-based) of an open data set, or null when the data set is not open or has
    // no such column; and the data set's row in hand (1-based; 0 when it has none: before
    // its first row, after its last, or not open).
    const CsvColumn* open_column(const void* view, int number) const;
    std::int64_t row_in_hand(const void* view) const;

    std::int64_t opened() const { return opened_; }
    std::int64_t closed() const { return closed_; }
    std::int64_t open_count() const { return opened_ - closed_; }
    // "LIBREF.MEMBER" of every data set still open.
    std::vector<std::string> open_names() const;

    // The nth row read from now (1 = the next) fails with `status`.
    void fail_read(std::int64_t nth, int status = DATASET_READ_FAILED) {
        read_countdown_ = nth;
        read_failure_ = status;
    }
    // The nth value read with host_dataset_read_value from now (1 = the next) fails with
    // `status`.
    void fail_value_read(std::int64_t nth, int status = DATASET_READ_FAILED) {
        value_read_countdown_ = nth;
        value_read_failure_ = status;
    }
    // The observation count that attributes 2 and 3 report for LIBREF.MEMBER (upper case;
    // "WORK" for memory), whatever the member holds.
    void set_observation_count(const std::string& libref, const std::string& member,
                               std::int64_t count) {
        observation_counts_[libref + "." + member] = count;
    }

    void list_live(std::vector<LiveResource>& out) const override;
    void list_leaks(std::vector<std::string>& out) const override;

private:
    friend struct DataSetServices;
    std::map<std::string, std::string> libraries_;
    std::map<std::string, std::string> work_;   // upper-case member -> CSV text
    std::map<std::string, std::int64_t> observation_counts_;
    // Parsed members by LIBREF.MEMBER, with the stamp of the content they were parsed from.
    std::map<std::string, std::pair<std::string, std::shared_ptr<const CsvMember>>> parsed_;
    std::set<void*> open_;                      // open data sets (OpenDataSet*)
    std::int64_t opened_ = 0;
    std::int64_t closed_ = 0;
    std::int64_t read_countdown_ = 0;
    int read_failure_ = DATASET_READ_FAILED;
    std::int64_t value_read_countdown_ = 0;
    int value_read_failure_ = DATASET_READ_FAILED;
};

}  // namespace refhost
