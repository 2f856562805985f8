// Locale services: the task's locale (HostSettings::locale) as a code, and the name of a
// locale code.
//
// host_current_locale(TaskContext, &LocaleRecord) fills the record with the code of the
// task's locale: 0, or LOCALE_UNKNOWN when the setting names no locale of the table.
// host_locale_name(code, 0, buffer, &length) writes the name of a locale code (not
// NUL-terminated) into a buffer of *length bytes and sets *length to the bytes written: 0,
// or LOCALE_UNKNOWN for a code of no locale, or LOCALE_NO_ROOM when the name does not fit.
// Failure switches (Host::fail_service): host_current_locale, host_locale_name (the
// locale cannot be read).
#include <cstring>
#include <string_view>

#include "frame/host_block.h"
#include "host/host.h"
#include "host/service_support.h"

namespace refhost {

namespace {

constexpr int LOCALE_UNKNOWN = static_cast<int>(0x80008130u);
constexpr int LOCALE_NO_ROOM = static_cast<int>(0x80008131u);

constexpr std::string_view kLocales[] = {"en_US", "en_GB", "en_CA", "fr_CA", "fr_FR", "de_DE", "es_ES", "ja_JP"};

int current_locale(TaskContext*, void* record) {
    int status = 0;
    if (failing("host_current_locale", LOCALE_UNKNOWN, &status)) return status;
    if (record == nullptr) return LOCALE_UNKNOWN;
    const std::string_view name = host().settings().locale != nullptr ? host().settings().locale : "";
    for (std::size_t i = 0; i < std::size(kLocales); ++i) {
        if (kLocales[i] == name) {
            LocaleRecord locale{};
            locale.code = static_cast<std::int32_t>(i + 1);
            std::memcpy(record, &locale, sizeof locale);
            return 0;
        }
    }
    return LOCALE_UNKNOWN;
}

int locale_name(int code, int, char* buffer, int* length) {
    int status = 0;
    if (failing("host_locale_name", LOCALE_UNKNOWN, &status)) return status;
    if (buffer == nullptr || length == nullptr) return LOCALE_UNKNOWN;
    if (code < 1 || code > static_cast<int>(std::size(kLocales))) return LOCALE_UNKNOWN;
    const std::string_view name = kLocales[static_cast<std::size_t>(code - 1)];
    if (*length < static_cast<int>(name.size())) return LOCALE_NO_ROOM;
    std::memcpy(buffer, name.data(), name.size());
    *length = static_cast<int>(name.size());
    return 0;
}

}  // namespace

void install_locale_services(ServiceTable& table) {
    HOST_INSTALL(table, host_current_locale, current_locale);
    HOST_INSTALL(table, host_locale_name, locale_name);
}

}  // namespace refhost
