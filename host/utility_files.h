// The host's scratch files (utility_files.cpp): host_utility_open, host_utility_position,
// host_utility_read and host_utility_write.
//
// A scratch file is a byte stream in memory with one position. Writes put their bytes at
// the position (a block of several records is written whole) and reads take them back in
// any record size; a read at the end answers UTILITY_END_OF_FILE (0x801), and a read of
// more bytes than remain answers UTILITY_SHORT_RECORD and takes nothing. Position 0
// rewinds; -2, right after 0, empties the file; any other position, or -2 elsewhere, is
// refused. A file is opened only with the descriptor open_utility_files fills (8 blanks,
// 0, 32 blanks, "UTILITY ", 0x84000008, zeros elsewhere); another is refused with a fault
// journaled. The files live until the task ends (Host::run_teardown releases them), so a
// call may leave them open; they are listed as live resources of the task.
//
// Tests see each file's rewinds, reads and writes, and can make the n-th call of an
// operation fail with a status of their choosing (fail_nth). Failure switches
// (Host::fail_service; the status given, or the operation's own failure for -1):
// host_utility_open, host_utility_position, host_utility_read, host_utility_write.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/resources.h"

namespace refhost {

class Host;

inline constexpr int UTILITY_OPEN_REFUSED = static_cast<int>(0x80008120u);
inline constexpr int UTILITY_NOT_OPEN = static_cast<int>(0x80008121u);
inline constexpr int UTILITY_BAD_POSITION = static_cast<int>(0x80008122u);
inline constexpr int UTILITY_SHORT_RECORD = static_cast<int>(0x80008123u);
inline constexpr int UTILITY_IO_FAILED = static_cast<int>(0x80008124u);

class UtilityFileStore final : public ResourceKind {
public:
    struct File {
        int id = 0;
        std::vector<unsigned char> bytes;
        std::size_t position = 0;
        bool just_rewound = false;
        std::int64_t rewinds = 0;
        std::int64_t empties = 0;
        std::int64_t reads = 0;      // reads that answered (records, the end, failures)
        std::int64_t writes = 0;
    };

    // The open file behind a handle, or null.
    const File* file(const void* handle) const;
    std::int64_t open_count() const { return static_cast<std::int64_t>(files_.size()); }

    // The n-th call (1 = the next) of "open", "position", "read" or "write" answers `status`.
    void fail_nth(const std::string& operation, std::int64_t nth, int status) {
        countdowns_[operation] = {nth, status};
    }

    // Releases every file (the end of the task).
    void release_all() { files_.clear(); }

    void list_live(std::vector<LiveResource>& out) const override;

private:
    friend struct UtilityFileServices;
    // Whether this call of the operation is to fail, with the status it answers.
    bool injected(const std::string& operation, int* status);

    std::map<const void*, std::unique_ptr<File>> files_;
    std::map<std::string, std::pair<std::int64_t, int>> countdowns_;
    std::int64_t opened_ = 0;  // files opened so far: the last one's id
};

}  // namespace refhost
