// The task's slots with their destroy callbacks, the host's memory objects and the two
// text transcoders (slots.cpp).
//
// Slots. A slot holds one object for the task; its id is page << 16 | index into the
// page table at TaskContext 0x30, which the modules read directly. A slot may carry a
// destroy callback (made by host_make_destroy_callback) and a name (host_name_slot, found
// again by host_find_slot). Releasing a slot, and the end of the task, call its destroy
// callback as (TaskContext, slot id) while the slot still holds its object and name.
//
// Memory objects (host_create_memory_object) are valid (validity word 0x66666666) until
// released; their status operation answers the last failure recorded on them.
//
// Transcoders: A converts the host encoding (UTF-8) to UTF-16 and B back, both counted in
// bytes; a result that does not fit the capacity converts nothing (0 bytes written and a
// nonzero answer).
//
// Failure switches (Host::fail_service): host_find_slot, host_create_slot,
// host_name_slot, host_set_slot_object, host_release_slot, host_make_destroy_callback,
// host_create_memory_object, transcoder_a, transcoder_b.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frame/host_block.h"
#include "host/resources.h"

namespace refhost {

inline constexpr int SLOT_FAILED = static_cast<int>(0x80008027u);
inline constexpr int SLOT_NO_SUCH_SLOT = static_cast<int>(0x80008026u);
inline constexpr int TRANSCODE_FAILED = static_cast<int>(0x80008030u);

struct DestroyCallback {
    void (*function)(TaskContext* context, int slot_id);
    void* module;
};

struct HostMemoryObjectState;

// The task's slots and memory objects are a kind of resource that may serve the whole task
// (the custom-interval catalogue keeps both).
struct TaskServices final : ResourceKind {
    TaskServices();
    ~TaskServices() override;

    struct Slot {
        std::string name;
        DestroyCallback* callback = nullptr;
    };
    std::map<int, Slot> slots;                     // by id
    std::vector<std::unique_ptr<void*[]>> pages;   // 256 objects each
    std::vector<void**> page_table;                // TaskContext 0x30
    int next_id = 1;
    std::vector<std::unique_ptr<DestroyCallback>> callbacks;
    std::int64_t callbacks_released = 0;           // host_release_callback calls
    std::int64_t destroy_calls = 0;                // destroy callbacks run

    std::set<HostMemoryObjectState*> memory_objects;  // live
    std::int64_t memory_objects_made = 0;
    std::int64_t memory_objects_released = 0;
    std::int64_t live_memory_objects() const { return memory_objects_made - memory_objects_released; }

    std::unique_ptr<Transcoder> to_utf16;          // A
    std::unique_ptr<Transcoder> from_utf16;        // B

    // The object in a slot, or null.
    void* object(int id) const;
    // The slot named `name`, or 0.
    int find(const std::string& name) const;

    void list_live(std::vector<LiveResource>& out) const override;
};

// Marks a memory object failed, so that its status operation answers `status`.
void set_memory_object_status(void* memory_object, int status);

}  // namespace refhost
