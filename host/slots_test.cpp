/*
 * Tests the task services through the installed entry points that modules call. Slots are created,
 * named, found and read back through the context's page table the way a module would. Teardown and
 * host_release_slot must run a slot's destroy callback while the object is still in place. Each
 * failure switch must answer its own status. Memory objects and the two transcoders are checked
 * too, including the rule that a result that does not fit converts nothing.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/host_services.h"
#include "host/testing/bound_host.h"
#include "host/task_services.h"
#include "interval/custom_interval_records.h"

namespace {

using refhost::BoundHost;

// Set by note_destroy so that a test can see which slot was destroyed and what object it still
// held at that moment.
int g_destroyed_slot = 0;
void* g_destroyed_object = nullptr;

// Destroy callback in the shape modules pass. It reads the object through context->slot_pages,
// page id >> 16 and index id & 0xFFFF, so a match proves the cell was not yet cleared when the
// callback ran.
void note_destroy(TaskContext* context, int slot_id) {
    g_destroyed_slot = slot_id;
    void*** pages = reinterpret_cast<void***>(context->slot_pages);
    g_destroyed_object = pages[slot_id >> 16][slot_id & 0xFFFF];
}

TEST(TaskSlots, CreateNameFindAndDestroyAtTaskEnd) {
    int object = 7;
    // Reset here because the global keeps its value from any earlier test.
    g_destroyed_slot = 0;
    {
        BoundHost bound;
        TaskContext* context = bound.host.task_context();
        int id = 0;
        // Before any slot carries the name, the lookup answers SLOT_NO_SUCH_SLOT rather than a
        // general failure.
        EXPECT_EQ(host_find_slot(context, 2, "_KEY_", 5, &id, nullptr), refhost::SLOT_NO_SUCH_SLOT);
        void* callback = nullptr;
        ASSERT_EQ(host_make_destroy_callback(reinterpret_cast<void*>(&note_destroy), &callback, context, nullptr), 0);
        ASSERT_EQ(host_create_slot(context, &id, &object, callback), 0);
        ASSERT_EQ(host_name_slot(context, 1, "_KEY_", 5, id), 0);
        int found = 0;
        ASSERT_EQ(host_find_slot(context, 2, "_KEY_", 5, &found, nullptr), 0);
        EXPECT_EQ(found, id);
        void*** pages = reinterpret_cast<void***>(context->slot_pages);
        // The slot id decodes straight into the page table, giving the object passed at creation.
        EXPECT_EQ(pages[found >> 16][found & 0xFFFF], &object);
        // An occupied slot takes no second object.
        EXPECT_LT(host_set_slot_object(context, id, &object), 0);
        EXPECT_EQ(g_destroyed_slot, 0);
        // Teardown has to run the callback exactly once, with the slot's id and the object still
        // present, and then forget the name.
        bound.host.run_teardown();
        EXPECT_EQ(g_destroyed_slot, id);
        EXPECT_EQ(g_destroyed_object, &object);
        EXPECT_EQ(bound.host.task_services().destroy_calls, 1);
        EXPECT_EQ(host_find_slot(context, 2, "_KEY_", 5, &found, nullptr), refhost::SLOT_NO_SUCH_SLOT);
    }
}

TEST(TaskSlots, ManySlotsSpreadOverPages) {
    BoundHost bound;
    TaskContext* context = bound.host.task_context();
    // 600 slots need more than two pages of 256. Releasing a slot never reuses its id, because
    // next_id only grows, so the ids keep moving onto new pages even though only one slot is live
    // at a time.
    static int objects[600];
    for (int& object : objects) {
        int id = 0;
        ASSERT_EQ(host_create_slot(context, &id, &object, nullptr), 0);
        void*** pages = reinterpret_cast<void***>(context->slot_pages);
        // The index half of every id stays below the page size.
        EXPECT_LT(id & 0xFFFF, 256);
        EXPECT_EQ(pages[id >> 16][id & 0xFFFF], &object);
        // Each slot is released at once, so the destroy path also runs for slots that have no
        // callback.
        ASSERT_EQ(host_release_slot(context, id), 0);
    }
}

TEST(TaskSlots, ReleaseRunsTheCallbackAndSwitchesFail) {
    BoundHost bound;
    TaskContext* context = bound.host.task_context();
    int object = 1, id = 0;
    void* callback = nullptr;
    ASSERT_EQ(host_make_destroy_callback(reinterpret_cast<void*>(&note_destroy), &callback, context, nullptr), 0);
    ASSERT_EQ(host_create_slot(context, &id, &object, callback), 0);
    g_destroyed_slot = 0;
    ASSERT_EQ(host_release_slot(context, id), 0);
    EXPECT_EQ(g_destroyed_slot, id);
    // A released id is unknown afterwards, so a second release answers SLOT_NO_SUCH_SLOT.
    EXPECT_EQ(host_release_slot(context, id), refhost::SLOT_NO_SUCH_SLOT);

    for (const char* name : {"host_find_slot", "host_create_slot", "host_name_slot", "host_set_slot_object",
                             "host_release_slot", "host_make_destroy_callback"}) {
        // Clearing first leaves only one service switched at a time.
        bound.host.clear_service_failures();
        // The status -5 is negative, so failing() answers the switch's own status instead of
        // SLOT_FAILED.
        bound.host.fail_service(name, -5);
        int status = 0;
        const std::string which(name);
        if (which == "host_find_slot") status = host_find_slot(context, 2, "K", 1, &id, nullptr);
        if (which == "host_create_slot") status = host_create_slot(context, &id, &object, nullptr);
        if (which == "host_name_slot") status = host_name_slot(context, 1, "K", 1, id);
        if (which == "host_set_slot_object") status = host_set_slot_object(context, id, &object);
        if (which == "host_release_slot") status = host_release_slot(context, id);
        if (which == "host_make_destroy_callback")
            status = host_make_destroy_callback(reinterpret_cast<void*>(&note_destroy), &callback, context, nullptr);
        EXPECT_EQ(status, -5) << name;
    }
}

TEST(TaskServices, MemoryObjectsAndTranscoders) {
    BoundHost bound;
    auto* memory = static_cast<HostMemoryObject*>(host_create_memory_object(nullptr, nullptr));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->validity, MEMORY_OBJECT_VALID);
    int status = -1;
    // A new memory object answers status 0 until set_memory_object_status marks it.
    ASSERT_EQ(memory->status(memory, &status), 0);
    EXPECT_EQ(status, 0);
    refhost::set_memory_object_status(memory, -9);
    ASSERT_EQ(memory->status(memory, &status), 0);
    EXPECT_EQ(status, -9);
    EXPECT_EQ(bound.host.task_services().live_memory_objects(), 1);
    memory->release(memory);
    EXPECT_EQ(bound.host.task_services().live_memory_objects(), 0);
    // The switch is given without a status, and a switched creation answers null whatever the
    // status would be.
    bound.host.fail_service("host_create_memory_object");
    EXPECT_EQ(host_create_memory_object(nullptr, nullptr), nullptr);

    Transcoder* a = bound.host.block()->transcoders->transcoder_a;
    Transcoder* b = bound.host.block()->transcoders->transcoder_b;
    EXPECT_EQ(bound.host.task_context()->transcoder_a, a);
    char16_t units[8];
    std::int64_t written = -1;
    // 16 bytes of capacity are 8 UTF-16 units. "FISCAL" needs 6 of them, so 12 bytes are written.
    ASSERT_EQ(a->convert(a, "FISCAL", 6, units, 16, &written, 0), 0);
    EXPECT_EQ(written, 12);
    char bytes[8];
    // 12 bytes are 6 units, which give 6 UTF-8 bytes within the capacity of 8. No terminator is
    // checked, only the 6 bytes.
    ASSERT_EQ(b->convert(b, units, 12, bytes, 8, &written, 0), 0);
    EXPECT_EQ(std::string(bytes, 6), "FISCAL");
    // A text that does not fit converts nothing.
    EXPECT_NE(a->convert(a, "LONGLIBREF", 10, units, 16, &written, 0), 0);
    EXPECT_EQ(written, 0);
    // The 6 bytes do not fit a capacity of 5.
    EXPECT_NE(b->convert(b, units, 12, bytes, 5, &written, 0), 0);
    EXPECT_EQ(written, 0);
}

}  // namespace
