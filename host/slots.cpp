// The task's slots, destroy callbacks, memory objects and transcoders (task_services.h).
#include <unicode/ustring.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/service_support.h"
#include "host/task_services.h"
#include "interval/custom_interval_records.h"

namespace refhost {

namespace {

// Slots per page. slot_cell, allocate_slot and TaskServices::object all require an index below
// this, which also keeps the index inside the low 16 bits of an id.
constexpr int PAGE_SIZE = 256;

// The task state of the host now being served. Every service below keeps its slots, callbacks and
// memory objects there.
TaskServices& services() { return host().task_services(); }

// Gives the page-table cell of an id, or null when the id is not positive or its page or index
// lies past the table. It does not check that the slot exists. Example: id 65580 is page 1, index
// 44.
void** slot_cell(TaskServices& s, int id) {
    const int page = id >> 16, index = id & 0xFFFF;
    if (id <= 0 || page >= static_cast<int>(s.page_table.size()) || index >= PAGE_SIZE) return nullptr;
    return &s.page_table[static_cast<std::size_t>(page)][index];
}

int allocate_slot(TaskServices& s, TaskContext* context) {
    // The nth slot of the task lies at index n % PAGE_SIZE of page n / PAGE_SIZE.
    const int n = s.next_id++;
    // Example: n = 300 gives page 1, index 44, so id 65580. Ids grow with n, so newer slots have
    // larger ids. n = 0 never occurs because next_id starts at 1, which keeps 0 free to mean "no
    // slot".
    const int id = (n / PAGE_SIZE) << 16 | (n % PAGE_SIZE);
    const auto page = static_cast<std::size_t>(id >> 16);
    // Adds pages until the new id's page exists. The pages are owned by `pages`, and the page
    // table holds their raw pointers.
    while (s.page_table.size() <= page) {
        s.pages.push_back(std::make_unique<void*[]>(PAGE_SIZE));
        s.page_table.push_back(s.pages.back().get());
    }
    // push_back may move the page table's storage, so the pointer that modules read is renewed
    // after every allocation.
    if (context != nullptr) context->slot_pages = reinterpret_cast<void**>(s.page_table.data());
    // Starts the id with no name and no callback.
    s.slots[id] = TaskServices::Slot{};
    return id;
}

std::string key_text(const char* key, int length) {
    if (key == nullptr || length <= 0) return {};
    return std::string(key, static_cast<std::size_t>(length));
}

// ---- Services ------------------------------------------------------------------------

int make_destroy_callback(void* function, void** callback, TaskContext*, void* module) {
    int status = 0;
    // Cleared before any check, so every failure leaves the out pointer null.
    if (callback != nullptr) *callback = nullptr;
    if (failing("host_make_destroy_callback", SLOT_FAILED, &status)) return status;
    if (function == nullptr || callback == nullptr) return SLOT_FAILED;
    // The record stays owned by `callbacks` for the life of the services, so the pointer handed
    // out remains valid. host_release_callback does not free it.
    auto made = std::make_unique<DestroyCallback>();
    made->function = reinterpret_cast<void (*)(TaskContext*, int)>(function);
    made->module = module;
    *callback = made.get();
    services().callbacks.push_back(std::move(made));
    return 0;
}

int create_slot(TaskContext* context, int* slot_id, void* object, void* callback) {
    int status = 0;
    if (failing("host_create_slot", SLOT_FAILED, &status)) return status;
    if (slot_id == nullptr) return SLOT_FAILED;
    TaskServices& s = services();
    // allocate_slot cannot fail, so the cell of the fresh id is never null here.
    const int id = allocate_slot(s, context);
    *slot_cell(s, id) = object;
    // The callback is taken to be a record made by make_destroy_callback. Null means the slot has
    // no callback.
    s.slots[id].callback = static_cast<DestroyCallback*>(callback);
    *slot_id = id;
    return 0;
}

int name_slot(TaskContext*, int, const char* key, int key_length, int slot_id) {
    int status = 0;
    if (failing("host_name_slot", SLOT_FAILED, &status)) return status;
    TaskServices& s = services();
    auto it = s.slots.find(slot_id);
    const std::string name = key_text(key, key_length);
    // Fails for an unknown slot, an empty or null key, or a name that any slot already carries,
    // the same slot included. This way find never meets two slots with one name.
    if (it == s.slots.end() || name.empty() || s.find(name) != 0) return SLOT_FAILED;
    it->second.name = name;
    return 0;
}

int find_slot(TaskContext*, int, const char* key, int key_length, int* slot_id, void*) {
    int status = 0;
    if (failing("host_find_slot", SLOT_FAILED, &status)) return status;
    if (slot_id == nullptr) return SLOT_FAILED;
    // A null or empty key gives an empty name, which find answers with 0, so the result is
    // SLOT_NO_SUCH_SLOT.
    const int id = services().find(key_text(key, key_length));
    if (id == 0) return SLOT_NO_SUCH_SLOT;
    *slot_id = id;
    return 0;
}

int set_slot_object(TaskContext*, int slot_id, void* object) {
    int status = 0;
    if (failing("host_set_slot_object", SLOT_FAILED, &status)) return status;
    TaskServices& s = services();
    // Only the cell of a known slot is used, and it is filled only while empty. An object given at
    // creation therefore cannot be replaced.
    void** cell = s.slots.count(slot_id) != 0 ? slot_cell(s, slot_id) : nullptr;
    if (cell == nullptr || *cell != nullptr) return SLOT_FAILED;
    *cell = object;
    return 0;
}

// Runs a slot's destroy callback while the slot still holds its object and name, then
// forgets the slot.
void destroy_slot(TaskServices& s, TaskContext* context, int id) {
    auto it = s.slots.find(id);
    if (it == s.slots.end()) return;
    if (it->second.callback != nullptr && it->second.callback->function != nullptr) {
        ++s.destroy_calls;
        // Runs before the cell is cleared, so the callback can still read the object through the
        // context's page table.
        it->second.callback->function(context, id);
    }
    // With the cell cleared and the entry erased, object() answers null and find no longer sees
    // the name.
    if (void** cell = slot_cell(s, id)) *cell = nullptr;
    s.slots.erase(id);
}

int release_slot(TaskContext* context, int slot_id) {
    int status = 0;
    if (failing("host_release_slot", SLOT_FAILED, &status)) return status;
    TaskServices& s = services();
    if (s.slots.count(slot_id) == 0) return SLOT_NO_SUCH_SLOT;
    destroy_slot(s, context, slot_id);
    return 0;
}

void release_callback(void* callback) {
    // A null callback is journaled as a fault but still counted.
    if (callback == nullptr) fault("host_release_callback of a null callback");
    ++services().callbacks_released;
}

// ---- Memory objects ------------------------------------------------------------------

}  // namespace

// The state behind a HostMemoryObject handed to a module. `record` is the first member, so the
// pointer handed out also addresses the state, and the casts below rely on that.
struct HostMemoryObjectState {
    HostMemoryObject record{};
    int status = 0;
    bool live = true;
};

namespace {

void memory_object_release(HostMemoryObject* self) {
    auto* object = reinterpret_cast<HostMemoryObjectState*>(self);
    if (object == nullptr || !object->live) {
        fault("memory object released twice");
        return;
    }
    // Clearing validity makes the released object no longer carry MEMORY_OBJECT_VALID.
    object->live = false;
    object->record.validity = 0;
    ++services().memory_objects_released;
    // Leaving the set keeps ~TaskServices from deleting the object a second time.
    services().memory_objects.erase(object);
    delete object;
}

int memory_object_status(HostMemoryObject* self, int* status) {
    if (self == nullptr || status == nullptr) return SLOT_FAILED;
    *status = reinterpret_cast<HostMemoryObjectState*>(self)->status;
    return 0;
}

void* create_memory_object(void*, void*) {
    int status = 0;
    // A switched failure answers null; the status is not used here.
    if (failing("host_create_memory_object", SLOT_FAILED, &status)) return nullptr;
    auto* object = new HostMemoryObjectState;
    object->record.release = &memory_object_release;
    object->record.validity = MEMORY_OBJECT_VALID;
    object->record.status = &memory_object_status;
    ++services().memory_objects_made;
    // Registered so that ~TaskServices deletes whatever the task never released.
    services().memory_objects.insert(object);
    return &object->record;
}

// ---- Transcoders ---------------------------------------------------------------------

int transcode(Transcoder* self, const void* source, std::int64_t length, void* target,
              std::int64_t capacity, std::int64_t* written, int) {
    if (written != nullptr) *written = 0;
    TaskServices& s = services();
    // The direction is chosen by identity: to_utf16 converts UTF-8 to UTF-16, and any other
    // transcoder, from_utf16 included, goes the other way.
    const bool to_utf16 = self == s.to_utf16.get();
    int status = 0;
    if (failing(to_utf16 ? "transcoder_a" : "transcoder_b", SLOT_FAILED, &status)) return TRANSCODE_FAILED;
    // Counts are bounded to INT32_MAX because ICU takes int32_t counts. A null buffer is allowed
    // only with a zero length or capacity.
    if (written == nullptr || length < 0 || length > INT32_MAX || capacity < 0 || capacity > INT32_MAX ||
        (source == nullptr && length > 0) || (target == nullptr && capacity > 0)) {
        return TRANSCODE_FAILED;
    }
    UErrorCode error = U_ZERO_ERROR;
    int32_t needed = 0;
    if (to_utf16) {
        // The byte capacity is halved into UTF-16 units, and an odd last byte goes unused.
        // Example: capacity 16 gives 8 units, "FISCAL" needs 6, and written becomes 12 bytes.
        const auto units = static_cast<int32_t>(capacity / 2);
        u_strFromUTF8(static_cast<UChar*>(target), units, &needed, static_cast<const char*>(source),
                      static_cast<int32_t>(length), &error);
        // A target that is too small shows up as an ICU failure or as needed above units. Either
        // way *written keeps its 0.
        if (U_FAILURE(error) || needed > units) return TRANSCODE_FAILED;
        *written = std::int64_t{needed} * 2;
    } else {
        // The source is counted in bytes and must hold whole UTF-16 units.
        if (length % 2 != 0) return TRANSCODE_FAILED;
        u_strToUTF8(static_cast<char*>(target), static_cast<int32_t>(capacity), &needed,
                    static_cast<const UChar*>(source), static_cast<int32_t>(length / 2), &error);
        // Example: 12 source bytes are 6 units and need 6 UTF-8 bytes, so a capacity of 5 fails
        // and one of 8 succeeds.
        if (U_FAILURE(error) || needed > capacity) return TRANSCODE_FAILED;
        *written = needed;
    }
    // A conversion that does not fit wrote a part of its result: the host's answer is then
    // "nothing converted", which the checks above give before *written is set.
    return 0;
}

}  // namespace

// Both transcoders share transcode, which tells them apart by address. The field values only have
// to stay the same from run to run.
TaskServices::TaskServices() : to_utf16(std::make_unique<Transcoder>()), from_utf16(std::make_unique<Transcoder>()) {
    to_utf16->convert = &transcode;
    to_utf16->field_58 = 0x5554463136ull;  // what the snapshot copies: any stable values
    to_utf16->field_60 = 1200;
    from_utf16->convert = &transcode;
    from_utf16->field_58 = 0x5554463038ull;
    from_utf16->field_60 = 65001;
}

TaskServices::~TaskServices() {
    // Memory objects the task did not release go with the host.
    for (HostMemoryObjectState* object : memory_objects) delete object;
}

void* TaskServices::object(int id) const {
    const int page = id >> 16, index = id & 0xFFFF;
    // An id whose slot is unknown answers null even if its cell was never cleared.
    if (slots.count(id) == 0 || page >= static_cast<int>(page_table.size()) || index >= PAGE_SIZE) return nullptr;
    return page_table[static_cast<std::size_t>(page)][index];
}

int TaskServices::find(const std::string& name) const {
    // A linear scan. 0 is never an id, so it stands for "no slot", and an empty name always gets
    // it.
    if (name.empty()) return 0;
    for (const auto& [id, slot] : slots) {
        if (slot.name == name) return id;
    }
    return 0;
}

void TaskServices::list_live(std::vector<LiveResource>& out) const {
    for (const auto& [id, slot] : slots) {
        // Each slot is listed as a task-lifetime resource, so a sweep's counting run does not
        // report it as left live.
        out.push_back({"slots", "slot " + std::to_string(id) + " '" + slot.name + "'", true});
    }
    // Memory objects are listed as one entry carrying their live count.
    if (const std::int64_t objects = live_memory_objects(); objects != 0) {
        out.push_back({"memory objects", std::to_string(objects) + " live", true});
    }
}

void set_memory_object_status(void* memory_object, int status) {
    if (memory_object != nullptr) reinterpret_cast<HostMemoryObjectState*>(memory_object)->status = status;
}

// Installs the slot and memory-object services. It then points the task context and the host block
// at the same two transcoders, so both paths reach one pair.
void install_task_services(Host& host) {
    ServiceTable& table = host.services();
    HOST_INSTALL(table, host_make_destroy_callback, make_destroy_callback);
    HOST_INSTALL(table, host_create_slot, create_slot);
    HOST_INSTALL(table, host_name_slot, name_slot);
    HOST_INSTALL(table, host_find_slot, find_slot);
    HOST_INSTALL(table, host_set_slot_object, set_slot_object);
    HOST_INSTALL(table, host_release_slot, release_slot);
    HOST_INSTALL(table, host_release_callback, release_callback);
    HOST_INSTALL(table, host_create_memory_object, create_memory_object);
    TaskServices& s = host.task_services();
    host.task_context()->transcoder_a = s.to_utf16.get();
    host.task_context()->transcoder_b = s.from_utf16.get();
    host.block()->transcoders->transcoder_a = s.to_utf16.get();
    host.block()->transcoders->transcoder_b = s.from_utf16.get();
}

// Destroys slots in descending id order, so the newest goes first. The largest remaining id is
// read again each round because destroy_slot erases from the map.
void destroy_task_slots(Host& host) {
    TaskServices& s = host.task_services();
    while (!s.slots.empty()) destroy_slot(s, host.task_context(), s.slots.rbegin()->first);
}

}  // namespace refhost
