// Custom intervals in the UTF-16 edition. This edition never opens a data set: it reaches
// only the periods that a catalogue instance already holds, through the instance the
// record names or the one behind the host option "_HXECINTC_". Nothing is reported to the
// host; a table that cannot be found is a quiet failure.
//
// The period operations on a table (finding, looking up, counting, advancing, extents,
// classification and alignment) are the 8-bit edition's period engine on this edition's
// table-only row source (custom_periods.cpp, custom_align.cpp). Here: finding the table
// and the display format, which this edition takes from the table rather than the host.
#include <algorithm>
#include <cmath>

#include "frame/host_block.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "interval/custom_interval_records.h"
#include "interval/wide_interval.h"

namespace {

// The instance behind the host option "_HXECINTC_", or null.
CustomIntervalCatalogInstance* instance_of_option() {
    HostEnvironment* environment = mcn_host_environment;
    if (environment == nullptr || environment->get_option == nullptr) return nullptr;
    void* object = nullptr;
    std::int64_t size = sizeof object;
    if (environment->get_option(environment, u"_HXECINTC_", 10, OPTION_TYPE_POINTER, &object, &size) != 0 ||
        object == nullptr)
        return nullptr;
    auto* extension = static_cast<CustomIntervalExtension*>(object);
    if (extension->operations == nullptr || extension->operations->get_instance == nullptr) return nullptr;
    return extension->operations->get_instance(object, 0);
}

// The table of the record's custom interval for one use: the record's own, else one the
// instance holds (*looked_up tells that the caller gives it back). Null when there is none.
CustomIntervalTable* table_for_call(WideIntervalSpec* interval, bool* looked_up) {
    *looked_up = false;
    if (interval->custom_table != nullptr) return interval->custom_table;
    CustomIntervalTable* table = nullptr;
    if (load_custom_interval_wide(interval, &table) != 0 || table == nullptr) return nullptr;
    *looked_up = true;
    return table;
}

void give_back(CustomIntervalTable* table) {
    if (table != nullptr && table->release != nullptr) table->release(table);
}

void set_format(const char16_t* text, std::int16_t length, std::int16_t long_width, std::int16_t short_width,
                char16_t* name, std::int16_t* name_length, std::int16_t* width, std::int16_t* second_width) {
    std::copy(text, text + length, name);
    *name_length = length;
    *width = long_width;
    *second_width = short_width;
}

}  // namespace

CustomIntervalCatalogInstance* custom_table_owner_wide(const CustomIntervalTable* table) {
    return table != nullptr ? table->owner : nullptr;
}

void custom_table_format_wide(const CustomIntervalTable* table, WideIntervalSpec* interval) {
    if (table == nullptr || table->format_name == nullptr || table->format_name_units <= 0) return;
    const int units = std::min(table->format_name_units, WIDE_FORMAT_NAME_MAX);
    std::copy(table->format_name, table->format_name + units, interval->format_name);
    interval->format_name_length = static_cast<std::int16_t>(units);
    interval->format_width = static_cast<std::int16_t>(table->format_width);
}

int is_custom_interval_name_wide(CustomIntervalCatalogInstance* instance, const char16_t* text, int length) {
    if (instance == nullptr || instance->operations == nullptr || instance->operations->is_custom == nullptr)
        return 0;
    unsigned char record[48] = {};
    return instance->operations->is_custom(instance, text, length, record) == 0 ? KIND_CUSTOM : 0;
}

int load_custom_interval_wide(WideIntervalSpec* interval, CustomIntervalTable** out) {
    if (out != nullptr) *out = nullptr;
    if (interval == nullptr || out == nullptr) return WIDE_NO_CATALOG;
    CustomIntervalCatalogInstance* instance = custom_table_owner_wide(interval->custom_table);
    if (instance == nullptr) instance = interval->catalog_instance;
    if (instance == nullptr) instance = instance_of_option();
    if (instance == nullptr || instance->operations == nullptr) return WIDE_NO_CATALOG;

    char16_t key[CUSTOM_KEY_BYTES / 2];
    char16_t libref[CUSTOM_KEY_LIBREF_BYTES / 2];
    char16_t member[CUSTOM_KEY_MEMBER_BYTES / 2];
    CustomIntervalKey resolved{key, -1, libref, 0, member, 0};
    std::int32_t ignored_a = 0, ignored_b = 0;
    const int length = std::clamp<int>(interval->name_length, 0, INTERVAL_NAME_MAX);
    const int status = instance->operations->resolve(instance, interval->name, length, interval->multiplier,
                                                     interval->shift_index, &resolved, &ignored_a, &ignored_b);
    if (status != 0) return status;
    const int units = std::clamp<int>(resolved.key_units, 0, CUSTOM_KEY_BYTES / 2);
    return instance->operations->find_table(instance, key, units, out);
}

int custom_interval_format_wide(WideIntervalSpec* interval, char16_t* name, std::int16_t* name_length,
                                std::int16_t* width, std::int16_t* second_width) {
    std::int16_t ignored[3];
    if (name_length == nullptr) name_length = &ignored[0];
    if (width == nullptr) width = &ignored[1];
    if (second_width == nullptr) second_width = &ignored[2];
    *name_length = 0;
    *width = 0;
    *second_width = 0;
    if (interval == nullptr) return -1;
    bool looked_up = false;
    CustomIntervalTable* table = table_for_call(interval, &looked_up);
    if (table == nullptr) return -1;
    int result = 0;
    if (table->format_name != nullptr && table->format_name_units > 0) {
        // The table's own format (the buffer holds 32 units).
        const auto units = static_cast<std::int16_t>(std::min(table->format_name_units, 32));
        const auto w = static_cast<std::int16_t>(table->format_width > 0 ? table->format_width : -1);
        set_format(table->format_name, units, w, w, name, name_length, width, second_width);
    } else {
        // Values of a day or more from the origin are datetimes.
        double first = MISSING, last = MISSING;
        if (custom_period_bounds_by_index_wide(interval, 0, &first, &last) != 0 || is_not_finite(first) ||
            is_not_finite(last)) {
            result = -1;
        } else if (std::fabs(first) >= 86400 || std::fabs(last) >= 86400) {
            set_format(u"DATETIME", 8, 16, 16, name, name_length, width, second_width);
        } else {
            set_format(u"DATE", 4, 9, 7, name, name_length, width, second_width);
        }
    }
    if (looked_up) give_back(table);
    return result;
}
