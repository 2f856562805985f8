// The host's scratch files (utility_files.h).
#include "host/utility_files.h"

#include <cstring>

#include "frame/dataset_records.h"
#include "host/host.h"
#include "host/service_support.h"

namespace refhost {

const UtilityFileStore::File* UtilityFileStore::file(const void* handle) const {
    auto it = files_.find(handle);
    return it == files_.end() ? nullptr : it->second.get();
}

// Each open file gets one entry, named by its id and its current size, so a report shows which
// file stayed open and how much it held.
void UtilityFileStore::list_live(std::vector<LiveResource>& out) const {
    for (const auto& [handle, file] : files_) {
        out.push_back({"scratch files", "file " + std::to_string(file->id) + " of " +
                                            std::to_string(file->bytes.size()) + " bytes",
                       true});
    }
}

// The countdown fires once, on the call that brings it to zero. With fail_nth("read", 2, s), the
// first read goes from 2 to 1 and passes, and the second reaches 0 and answers s. An operation
// that was never armed, or that is at zero or below, always passes.
bool UtilityFileStore::injected(const std::string& operation, int* status) {
    auto it = countdowns_.find(operation);
    if (it == countdowns_.end() || it->second.first <= 0) return false;
    if (--it->second.first != 0) return false;
    *status = it->second.second;
    return true;
}

// Each service reaches the current host's store through host(). As a friend, it works on the
// store's files and counters directly.
struct UtilityFileServices {
    static UtilityFileStore& store() { return host().utility_files(); }

    // The service's failure switch or an injected failure: true with the status to answer.
    static bool switched(const char* service, const char* operation, int failure, int* status) {
        int given = failure;
        // The switch is tried first. While it is on, the countdown is not spent, so fail_nth
        // counts only calls that got past the switch.
        if (host().service_fails(service, &given)) {
            *status = given == -1 ? failure : given;
            return true;
        }
        return store().injected(operation, status);
    }

    // A null or unknown handle is journaled as a fault with the service's name, and the services
    // then answer UTILITY_NOT_OPEN.
    static UtilityFileStore::File* open_file(void* handle, const char* service) {
        auto it = store().files_.find(handle);
        if (handle == nullptr || it == store().files_.end()) {
            fault(std::string(service) + " on a scratch file that is not open");
            return nullptr;
        }
        return it->second.get();
    }

    // Only the scratch descriptor opens a file, byte for byte.
    static bool valid_spec(const UtilityFileSpec& record) {
        // The whole record is compared, reserved bytes included, so any byte that differs refuses
        // the open.
        UtilityFileSpec expected;
        fill_utility_file_spec(&expected);
        return std::memcmp(&record, &expected, sizeof record) == 0;
    }

    // Both checks come before the failure switch, so a bad descriptor is a fault even while the
    // switch is on. A refused open leaves *handle as it was.
    static int open(void** handle, void* descriptor) {
        if (handle == nullptr || descriptor == nullptr) {
            fault("host_utility_open without a handle or a descriptor");
            return UTILITY_OPEN_REFUSED;
        }
        if (!valid_spec(*static_cast<const UtilityFileSpec*>(descriptor))) {
            fault("host_utility_open with a descriptor that is not a scratch file's");
            return UTILITY_OPEN_REFUSED;
        }
        int status = 0;
        if (switched("host_utility_open", "open", UTILITY_OPEN_REFUSED, &status)) return status;
        UtilityFileStore& s = store();
        auto file = std::make_unique<UtilityFileStore::File>();
        file->id = static_cast<int>(++s.opened_);
        *handle = file.get();
        s.files_[file.get()] = std::move(file);
        return 0;
    }

    static int position(void* handle, std::int64_t position) {
        UtilityFileStore::File* file = open_file(handle, "host_utility_position");
        if (file == nullptr) return UTILITY_NOT_OPEN;
        int status = 0;
        if (switched("host_utility_position", "position", UTILITY_IO_FAILED, &status)) return status;
        // A rewind arms emptying only for the next call. Reads, writes and a successful empty all
        // clear just_rewound, so a second empty is refused.
        if (position == UTILITY_REWIND) {
            file->position = 0;
            file->just_rewound = true;
            ++file->rewinds;
            return 0;
        }
        if (position == UTILITY_EMPTY && file->just_rewound) {
            file->bytes.clear();
            file->just_rewound = false;
            ++file->empties;
            return 0;
        }
        return UTILITY_BAD_POSITION;
    }

    static int read(void* handle, void* buffer, std::int64_t bytes, ...) {
        UtilityFileStore::File* file = open_file(handle, "host_utility_read");
        if (file == nullptr) return UTILITY_NOT_OPEN;
        file->just_rewound = false;
        ++file->reads;
        int status = 0;
        if (switched("host_utility_read", "read", UTILITY_IO_FAILED, &status)) return status;
        if (buffer == nullptr || bytes < 1) return UTILITY_IO_FAILED;
        // position never passes the size: reads advance within it, writes grow the file to cover
        // it, and emptying happens at position 0.
        const std::size_t left = file->bytes.size() - file->position;
        if (left == 0) return static_cast<int>(UTILITY_END_OF_FILE);
        if (static_cast<std::uint64_t>(bytes) > left) return UTILITY_SHORT_RECORD;
        std::memcpy(buffer, file->bytes.data() + file->position, static_cast<std::size_t>(bytes));
        file->position += static_cast<std::size_t>(bytes);
        return 0;
    }

    static int write(void* handle, const void* record, std::int64_t bytes) {
        UtilityFileStore::File* file = open_file(handle, "host_utility_write");
        if (file == nullptr) return UTILITY_NOT_OPEN;
        file->just_rewound = false;
        ++file->writes;
        int status = 0;
        if (switched("host_utility_write", "write", UTILITY_IO_FAILED, &status)) return status;
        if (record == nullptr || bytes < 1) return UTILITY_IO_FAILED;
        const auto n = static_cast<std::size_t>(bytes);
        // A write overwrites in place and grows the file only past its end. After a rewind,
        // writing 8 bytes over 32 keeps the other 24, so callers empty the file first to replace
        // its contents.
        if (file->position + n > file->bytes.size()) file->bytes.resize(file->position + n);
        std::memcpy(file->bytes.data() + file->position, record, n);
        file->position += n;
        return 0;
    }
};

void install_utility_file_services(ServiceTable& table) {
    HOST_INSTALL(table, host_utility_open, UtilityFileServices::open);
    HOST_INSTALL(table, host_utility_position, UtilityFileServices::position);
    HOST_INSTALL(table, host_utility_read, UtilityFileServices::read);
    HOST_INSTALL(table, host_utility_write, UtilityFileServices::write);
}

}  // namespace refhost
