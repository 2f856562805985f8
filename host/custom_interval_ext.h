// The host's custom-interval extension "hxecintc" (custom_interval_ext.cpp).
//
// environment_load_extension(u"hxecintc", memory object) gives an extension object; its
// create-instance operation gives a catalogue instance, which
//   - registers INTERVALDS entries (name, libref, member; compared in upper case);
//   - answers whether a name is a registered custom interval (exact name, any case);
//   - resolves a name with its multiplier and shift index to a key: the registered name
//     itself, or, when the name is a registered name followed by digits of that
//     multiplier and "." and digits of that shift, each part optional and read as the
//     number it writes (interval/custom_name_forms.h: FQ01 is FQ, FQ2.02 is FQ2.2), that
//     registered name; the key's libref and member are the entry's;
//   - loads a table through the modules' row callback, and keeps it under its data set
//     for the task, so that every module of the task finds it again (find table). Each
//     find hands out one hold, which the table's release gives back.
// The extension object also leads to its instance (get-instance), which is what the host
// option "_HXECINTC_" hands out.
//
// Failure switches (Host::fail_service): hxecintc.load, hxecintc.create_instance,
// hxecintc.register, hxecintc.resolve, hxecintc.find_table, hxecintc.load_table,
// hxecintc.is_custom. A failing load or create answers null and a failing load_table
// leaves `status` on the memory object.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace refhost {

class Host;

inline constexpr int EXTENSION_FAILED = static_cast<int>(0x80008040u);
// Largest row count a table is made for.
inline constexpr std::int64_t CUSTOM_TABLE_MAX_ROWS = std::int64_t{1} << 24;

struct CustomIntervalHost {
    CustomIntervalHost();
    ~CustomIntervalHost();
    struct State;
    std::unique_ptr<State> state;

    // What the extension counted.
    std::int64_t extensions_loaded = 0;
    std::int64_t extensions_released = 0;
    std::int64_t instances_created = 0;
    std::int64_t instances_released = 0;
    std::int64_t registrations = 0;
    std::int64_t tables_loaded = 0;     // tables read through the row callback
    std::int64_t holds_given = 0;       // tables handed out by find table
    std::int64_t holds_returned = 0;    // table releases
    std::int64_t outstanding_holds() const { return holds_given - holds_returned; }
};

}  // namespace refhost
