// Host options served to the modules: options by number and the environment's options by
// UTF-16 name. The two-digit-year cutoff is one setting (Host::year_cutoff) served both as
// option number 4443 and as the named option HX_NAME_YEARCUTOFF; unset, both answer absent.
#include <cstring>
#include <string>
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

// The text of a named option as a fresh writable copy for this request (the caller may
// upper-case it in place), or null when the option is not set. Names match in any case;
// "_HXECINTC_" is the host's own and never comes from the user's options.
char* get_option_value(const char* name, char*) {
    Host* host = Host::current();
    if (host == nullptr || name == nullptr) return nullptr;
    std::string wanted(name);
    for (char& c : wanted) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    if (wanted == "_HXECINTC_") return nullptr;
    for (const auto& [option, value] : host->options()) {
        std::string key = option;
        for (char& c : key) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        }
        if (key == wanted) return host->option_copy(value);
    }
    return nullptr;
}

}  // namespace

void install_option_services(ServiceTable& table) {
    HOST_INSTALL(table, host_get_option_number, get_option_number);
    HOST_INSTALL(table, host_get_option_value, get_option_value);
}

int environment_get_option(HostEnvironment* self, const char16_t* name, std::int64_t length,
                           int value_type, void* value, std::int64_t* size) {
    if (self == nullptr) return 1;
    Host* host = reinterpret_cast<Host::Environment*>(self)->host;
    if (name_is(name, length, "HX_NAME_YEARCUTOFF")) {
        if (value_type != OPTION_TYPE_INTEGER || !host->year_cutoff().has_value()) return 1;
        return store_integer(*host->year_cutoff(), value, size) ? 0 : 1;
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
