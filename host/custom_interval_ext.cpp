// The custom-interval extension "hxecintc" (custom_interval_ext.h).
#include "host/custom_interval_ext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/missing.h"
#include "host/host.h"
#include "host/service_support.h"
#include "host/task_services.h"
#include "interval/custom_interval_records.h"
#include "interval/custom_name_forms.h"

namespace refhost {

namespace {

struct Instance;

struct Table {
    // Owns the arrays and the format text that `record`'s pointers lead into. The Table is kept
    // behind a unique_ptr in its instance's map, so its address and its vectors stay put while
    // modules hold the record.
    CustomIntervalTable record{};   // first: the modules hold a pointer to it
    Instance* owner = nullptr;
    std::vector<double> begin, end, season;
    std::u16string format;
};

struct Entry {
    std::u16string name, libref, member;
    std::u16string reference;  // "LIBREF.MEMBER" (WORK without a libref), the key of its table
};

// Example: an empty libref with member HOLS gives "WORK.HOLS", and MYLIB with HOLS gives
// "MYLIB.HOLS".
std::u16string reference_of(const std::u16string& libref, const std::u16string& member) {
    return (libref.empty() ? u"WORK" : libref) + u"." + member;
}

// Whether a text equals an upper-case one, letters compared without regard to case.
bool equals_upper(const std::u16string& upper_text, const char16_t* text, int units) {
    // Only ASCII a–z are folded, so `upper_text` must already be upper case. Example: "fq" with 2
    // units matches "FQ", while 3 units against "FQ" fail on the size check.
    if (units < 0 || upper_text.size() != static_cast<std::size_t>(units)) return false;
    for (int i = 0; i < units; ++i) {
        char16_t c = text[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != upper_text[static_cast<std::size_t>(i)]) return false;
    }
    return true;
}

struct Extension;

// The operations get a CustomIntervalCatalogInstance* and reinterpret_cast it back to Instance*.
// That relies on `record` staying at the start of this struct.
struct Instance {
    CustomIntervalCatalogInstance record{};  // first
    Extension* extension = nullptr;
    std::vector<Entry> entries;
    // Keys come from reference_of over upper-cased libref and member. find table reaches them
    // through Entry::reference, so a table is found only under the same data set its entry was
    // registered with.
    std::map<std::u16string, std::unique_ptr<Table>> tables;  // by data-set reference
};

struct Extension {
    CustomIntervalExtension record{};  // first
    Instance* instance = nullptr;      // the instance it made last, while it lives
};

CustomIntervalHost& counters() { return host().custom_intervals(); }

}  // namespace

// Lists the objects not yet released. The release functions check these lists before deleting, and
// the destructor frees whatever is still in them.
struct CustomIntervalHost::State {
    std::vector<Extension*> extensions;  // live
    std::vector<Instance*> instances;    // live
};

namespace {

CustomIntervalHost::State& state() { return *counters().state; }

// This is an exact comparison, so the caller must pass an upper-case name.
const Entry* find_entry(const Instance& instance, const std::u16string& name) {
    for (const Entry& entry : instance.entries) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

// The same for a name in any case, as the modules pass it.
const Entry* find_entry(const Instance& instance, const char16_t* name, int units) {
    for (const Entry& entry : instance.entries) {
        if (equals_upper(entry.name, name, units)) return &entry;
    }
    return nullptr;
}

// The entry a name with its multiplier and shift index stands for (see the header).
const Entry* resolve_entry(const Instance& instance, const std::u16string& name, int multiplier, int shift_index) {
    if (const Entry* exact = find_entry(instance, name)) return exact;
    // With a multiplier below 1 only the exact name can match.
    if (multiplier < 1) return nullptr;
    for (const Entry& entry : instance.entries) {
        // The name must be strictly longer than a registered name and start with it. Example: with
        // FQ registered, "FQ2.02" leaves the rest "2.02" for rest_writes to check against
        // multiplier 2 and shift 2. The first matching entry in registration order wins.
        if (name.size() <= entry.name.size() || name.compare(0, entry.name.size(), entry.name) != 0) continue;
        const std::size_t stem = entry.name.size();
        if (custom_name_forms::rest_writes(name.data() + stem, static_cast<int>(name.size() - stem), multiplier,
                                           shift_index)) {
            return &entry;
        }
    }
    return nullptr;
}

bool store_units(const std::u16string& text, char16_t* buffer, int capacity_bytes, std::int32_t* units) {
    // Capacity is in bytes at two per UTF-16 unit, so 5 units need 10 bytes. An empty text needs
    // no buffer and stores 0 units.
    if (static_cast<int>(text.size()) * 2 > capacity_bytes || (buffer == nullptr && !text.empty())) return false;
    if (!text.empty()) std::memcpy(buffer, text.data(), text.size() * 2);
    *units = static_cast<std::int32_t>(text.size());
    return true;
}

// ---- Tables --------------------------------------------------------------------------

void table_release(CustomIntervalTable* self) {
    // A release only counts a returned hold and frees nothing. The table lives until its instance
    // is deleted.
    if (self == nullptr) {
        fault("hxecintc: release of a null table");
        return;
    }
    CustomIntervalHost& c = counters();
    // Stops `holds_returned` from ever exceeding `holds_given`.
    if (c.outstanding_holds() <= 0) {
        fault("hxecintc: a table was released more often than it was handed out");
        return;
    }
    ++c.holds_returned;
}

// ---- Instance operations -------------------------------------------------------------

int instance_register(CustomIntervalCatalogInstance* self, const CustomIntervalRegistration* registration) {
    if (failing("hxecintc.register")) return EXTENSION_FAILED;
    auto* instance = reinterpret_cast<Instance*>(self);
    // Accepted lengths are a name of 1–32 units, a member of 1–32 and a libref of 0–8. Anything
    // else fails before any state changes.
    if (registration == nullptr || registration->name_units < 1 || registration->name_units > 32 ||
        registration->member_units < 1 || registration->member_units > 32 || registration->libref_units < 0 ||
        registration->libref_units > 8) {
        return EXTENSION_FAILED;
    }
    Entry entry{upper(registration->name, registration->name_units),
                upper(registration->libref, registration->libref_units),
                upper(registration->member, registration->member_units), {}};
    entry.reference = reference_of(entry.libref, entry.member);
    // A name already registered keeps its first entry, yet the call still succeeds and is counted.
    if (find_entry(*instance, entry.name) == nullptr) instance->entries.push_back(std::move(entry));
    ++counters().registrations;
    return 0;
}

int instance_is_custom(CustomIntervalCatalogInstance* self, const char16_t* name, int units, void*) {
    if (failing("hxecintc.is_custom")) return EXTENSION_FAILED;
    const auto* instance = reinterpret_cast<Instance*>(self);
    // 0 means the name is a registered custom interval and 1 means it is not; errors use
    // EXTENSION_FAILED.
    return find_entry(*instance, name, units) != nullptr ? 0 : 1;
}

int instance_resolve(CustomIntervalCatalogInstance* self, const char16_t* name, int units, int multiplier,
                     int shift_index, CustomIntervalKey* key, std::int32_t* a, std::int32_t* b) {
    // These outputs are only ever zeroed here.
    if (a != nullptr) *a = 0;
    if (b != nullptr) *b = 0;
    if (failing("hxecintc.resolve") || key == nullptr) return EXTENSION_FAILED;
    const auto* instance = reinterpret_cast<Instance*>(self);
    // An exact name needs no upper-cased copy.
    const Entry* entry = find_entry(*instance, name, units);
    // Only when no entry matches in any case is an upper-case copy made, so the prefix forms can
    // be tried on it.
    if (entry == nullptr) entry = resolve_entry(*instance, upper(name, units), multiplier, shift_index);
    if (entry == nullptr) {
        // An unknown name is not an error: the call succeeds with an empty key.
        key->key_units = 0;
        return 0;
    }
    // A later field that does not fit fails the call after the earlier fields have already been
    // written.
    if (!store_units(entry->name, key->key, CUSTOM_KEY_BYTES, &key->key_units) ||
        !store_units(entry->libref, key->libref, CUSTOM_KEY_LIBREF_BYTES, &key->libref_units) ||
        !store_units(entry->member, key->member, CUSTOM_KEY_MEMBER_BYTES, &key->member_units)) {
        return EXTENSION_FAILED;
    }
    return 0;
}

int instance_find_table(CustomIntervalCatalogInstance* self, const char16_t* key, int units,
                        CustomIntervalTable** table) {
    // Cleared first, so every failure and every miss leaves null in `*table`.
    if (table != nullptr) *table = nullptr;
    if (failing("hxecintc.find_table") || table == nullptr) return EXTENSION_FAILED;
    const auto* instance = reinterpret_cast<Instance*>(self);
    const Entry* entry = find_entry(*instance, key, units);
    if (entry == nullptr) return 0;
    auto it = instance->tables.find(entry->reference);
    if (it == instance->tables.end()) return 0;
    ++counters().holds_given;
    *table = &it->second->record;
    return 0;
}

int instance_load_table(CustomIntervalCatalogInstance* self, CustomIntervalLoadRequest* request,
                        CustomRowCallback callback, RowReadState* row_state, HostMemoryObject* memory) {
    auto* instance = reinterpret_cast<Instance*>(self);
    // Every failure from here on also records its status on the memory object.
    auto fail = [&](int status) {
        set_memory_object_status(memory, status);
        return status;
    };
    if (failing("hxecintc.load_table")) return fail(EXTENSION_FAILED);
    if (request == nullptr || callback == nullptr || request->row_count < 1 ||
        request->row_count > CUSTOM_TABLE_MAX_ROWS || request->member_units < 1 || request->member_units > 32 ||
        request->libref_units < 0 || request->libref_units > 8) {
        return fail(EXTENSION_FAILED);
    }
    // The table is built before the callback runs. If the callback fails, the unique_ptr discards
    // it and nothing is kept.
    auto table = std::make_unique<Table>();
    table->owner = instance;
    const auto rows = static_cast<std::size_t>(request->row_count);
    table->begin.assign(rows, MISSING);
    // `end` and `season` exist only when their flags ask for them; otherwise the record carries
    // null for them.
    if (request->flags & LOAD_FLAG_END) table->end.assign(rows, MISSING);
    if (request->flags & LOAD_FLAG_SEASON) table->season.assign(rows, MISSING);
    // A format name is kept only with 1–32 units. Without one the record gets null, 0 units and
    // width 0, whatever width was requested.
    if (request->format_name != nullptr && request->format_name_units > 0 && request->format_name_units <= 32) {
        table->format.assign(request->format_name, static_cast<std::size_t>(request->format_name_units));
    }
    CustomIntervalTable& record = table->record;
    record.release = &table_release;
    record.owner = &instance->record;
    // These pointers stay valid because the vectors are never resized after this point.
    record.begin = table->begin.data();
    record.end = table->end.empty() ? nullptr : table->end.data();
    record.season = table->season.empty() ? nullptr : table->season.data();
    record.format_name = table->format.empty() ? nullptr : table->format.data();
    record.format_name_units = static_cast<std::int32_t>(table->format.size());
    record.format_width = table->format.empty() ? 0 : request->format_width;
    const int result = callback(row_state, request, &record);
    if (result != 0) return fail(result);
    // The callback must leave period_count between 0 and row_count. Example: 10 rows allow 0 to
    // 10.
    if (record.period_count < 0 || record.period_count > request->row_count) {
        fault("hxecintc: the row callback stored a period count outside the table");
        return fail(EXTENSION_FAILED);
    }
    // The reference is rebuilt in upper case, so find table's lookup by Entry::reference matches
    // it.
    const std::u16string reference = reference_of(upper(request->libref, request->libref_units),
                                                  upper(request->member, request->member_units));
    instance->tables.emplace(reference, std::move(table));
    ++counters().tables_loaded;
    return 0;
}

// The null slots are operations this extension does not provide. Positions follow
// CustomIntervalInstanceOperations.
constexpr CustomIntervalInstanceOperations kInstanceOperations{
    nullptr, nullptr, &instance_load_table, nullptr, &instance_find_table,
    &instance_register, &instance_resolve, &instance_is_custom,
};

void instance_release(CustomIntervalCatalogInstance* self) {
    auto* instance = reinterpret_cast<Instance*>(self);
    auto& live = state().instances;
    auto it = std::find(live.begin(), live.end(), instance);
    // An instance not in the live list is refused with a fault rather than deleted twice.
    if (it == live.end()) {
        fault("hxecintc: release of an instance that is not live");
        return;
    }
    live.erase(it);
    // The back-pointer is cleared only if the extension still names this instance, since a later
    // create may have replaced it.
    if (instance->extension != nullptr && instance->extension->instance == instance) instance->extension->instance = nullptr;
    ++counters().instances_released;
    // Deleting the instance also deletes its entries and every table it loaded.
    delete instance;
}

// ---- Extension operations ------------------------------------------------------------

CustomIntervalCatalogInstance* extension_create_instance(CustomIntervalExtension* self, HostMemoryObject* memory) {
    if (failing("hxecintc.create_instance")) {
        set_memory_object_status(memory, EXTENSION_FAILED);
        return nullptr;
    }
    auto* extension = reinterpret_cast<Extension*>(self);
    auto* instance = new Instance;
    instance->record.release = &instance_release;
    instance->record.operations = &kInstanceOperations;
    instance->extension = extension;
    // The newest instance replaces the earlier one for get-instance. The earlier instance stays
    // live until it is released.
    extension->instance = instance;
    state().instances.push_back(instance);
    ++counters().instances_created;
    return &instance->record;
}

CustomIntervalCatalogInstance* extension_get_instance(void* object, int) {
    auto* extension = static_cast<Extension*>(object);
    // The second argument is ignored. A null object, or an extension whose last instance was
    // released, yields null.
    return extension != nullptr && extension->instance != nullptr ? &extension->instance->record : nullptr;
}

constexpr CustomIntervalExtensionOperations kExtensionOperations{nullptr, &extension_create_instance,
                                                                 &extension_get_instance};

void extension_release(CustomIntervalExtension* self) {
    auto* extension = reinterpret_cast<Extension*>(self);
    auto& live = state().extensions;
    auto it = std::find(live.begin(), live.end(), extension);
    if (it == live.end()) {
        fault("hxecintc: release of an extension that is not loaded");
        return;
    }
    live.erase(it);
    // Only the last instance made loses its link to the extension here.
    if (extension->instance != nullptr) extension->instance->extension = nullptr;
    ++counters().extensions_released;
    delete extension;
}

}  // namespace

CustomIntervalHost::CustomIntervalHost() : state(std::make_unique<State>()) {}

// Objects the task never released are deleted here, instances first.
CustomIntervalHost::~CustomIntervalHost() {
    // What the task did not release goes with the host.
    for (Instance* instance : state->instances) delete instance;
    for (Extension* extension : state->extensions) delete extension;
}

void* load_custom_interval_extension(Host& host, void* memory_object) {
    if (host.service_fails("hxecintc.load")) {
        set_memory_object_status(memory_object, EXTENSION_FAILED);
        return nullptr;
    }
    auto* extension = new Extension;
    extension->record.release = &extension_release;
    extension->record.operations = &kExtensionOperations;
    // Once in the live list, extension_release can accept it and the host destructor can free it.
    host.custom_intervals().state->extensions.push_back(extension);
    ++host.custom_intervals().extensions_loaded;
    return &extension->record;
}

void* custom_interval_option_object(Host& host) {
    // The newest loaded extension that still has a live instance wins. Its Extension* is what
    // extension_get_instance takes as its object.
    for (auto it = host.custom_intervals().state->extensions.rbegin(); it != host.custom_intervals().state->extensions.rend(); ++it) {
        if ((*it)->instance != nullptr) return *it;
    }
    return nullptr;
}

void install_custom_interval_extension(Host&) {}

}  // namespace refhost
