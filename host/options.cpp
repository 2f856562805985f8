// Host options served to the modules: options by number and the environment's options by
// UTF-16 name. The two-digit-year cutoff is one setting (Host::year_cutoff) served both as
// option number 4443 and as the named option HX_NAME_YEARCUTOFF; unset, both answer absent.
#include <cstring>
#include <string_view>

#include "frame/host_services.h"
#include "host/host.h"

namespace refhost {

namespace {

// Answer of host_get_option_number for an option the host does not have.
constexpr int OPTION_ABSENT = -1;

int get_option_number(int option_id, int, int* value, int* length, TaskContext*) {
    Host* host = Host::current();
    if (host == nullptr || value == nullptr) return OPTION_ABSENT;
    if (option_id == OPTION_YEAR_CUTOFF && host->year_cutoff().has_value()) {
        *value = *host->year_cutoff();
        if (length != nullptr) *length = static_cast<int>(sizeof(int));
        return 0;
    }
    return OPTION_ABSENT;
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

}  // namespace

void install_option_services(ServiceTable& table) {
    HOST_INSTALL(table, host_get_option_number, get_option_number);
}

int environment_get_option(HostEnvironment* self, const char16_t* name, std::int64_t length,
                           int value_type, void* value, std::int64_t* size) {
    if (self == nullptr) return 1;
    Host* host = reinterpret_cast<Host::Environment*>(self)->host;
    if (name_is(name, length, "HX_NAME_YEARCUTOFF")) {
        if (value_type != OPTION_TYPE_INTEGER || !host->year_cutoff().has_value()) return 1;
        return store_integer(*host->year_cutoff(), value, size) ? 0 : 1;
    }
    // Other named options (the interval data sets, the catalogue instance) are not
    // provided yet: absent.
    return 1;
}

}  // namespace refhost
