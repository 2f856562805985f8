// Value vectors, sub-pools and reference chains of the evaluators.
#include "events/evaluation/evaluation_internal.h"

#include "frame/allocation.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "frame/text.h"

double* take_value_vector(MemoryPool* pool, std::int64_t count, int flags) {
    const std::int64_t size = count * static_cast<std::int64_t>(sizeof(double));
    if (count >= AXIS_POINTS_LIMIT) {
        host_report_out_of_memory(size);
        host_set_error(ERR_OUT_OF_MEMORY, 0);
        return nullptr;
    }
    void* block = alloc_pool_block(pool, size, flags);
    if (block != nullptr && host_failed_alloc_size() == 0) return static_cast<double*>(block);
    free_to_pool(pool, block, -1, FREE_MODE_DEFAULT);
    // A refusal the host has no size for is reported with the size asked for.
    if (!event_allocation_failed()) {
        host_report_out_of_memory(size);
        host_set_error(ERR_OUT_OF_MEMORY, 0);
    }
    return nullptr;
}

void fill_values(double* values, std::int64_t count, double value) {
    for (std::int64_t i = 0; i < count; ++i) values[i] = value;
}

std::int32_t ready_vector(MemoryPool* pool, const EvaluationRange* range, double** vector) {
    if (pool == nullptr) return EVAL_NO_POOL;
    if (range->points < 1) return EVAL_NO_POINTS;
    if (*vector == nullptr && (*vector = take_value_vector(pool, range->points, ALLOC_ZEROED)) == nullptr)
        return EVAL_OUT_OF_MEMORY;
    fill_values(*vector, range->points, MISSING);
    return 0;
}

void clean_values(double* values, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        if (is_not_finite(values[i])) values[i] = 0;
    }
}

EvaluationSubPool::EvaluationSubPool() {
    MemoryPool* made = nullptr;
    const int status = host_subpool_create(&made, 0, 1024, 2, current_task_context());
    if (status != 0 || made == nullptr) {
        host_put_status(0, status);
        host_set_error(ERR_HOST_CALL_FAILED, 9);
        if (made != nullptr && status == 0) host_pool_destroy(made);
        return;
    }
    pool_ = made;
}

EvaluationSubPool::~EvaluationSubPool() {
    if (pool_ != nullptr) host_pool_destroy(pool_);
}

bool chain_refuses(const EvaluationChain* chain, const EventDefinition* event) {
    return (chain != nullptr && chain->depth >= EVALUATION_DEPTH_LIMIT) || chain_holds(chain, event);
}

bool chain_holds(const EvaluationChain* chain, const EventDefinition* event) {
    for (; chain != nullptr; chain = chain->outer) {
        if (chain->event == event) return true;
    }
    return false;
}

namespace {

constexpr int NOTE_KEY_NAMES_NO_EVENT = 602;
constexpr int NOTE_KEY_LEADS_NOWHERE = 603;
constexpr int NOTE_KEY_LOOP = 605;
constexpr int NOTE_KEY_CHAIN_TOO_DEEP = 606;

// The event's name without its trailing blanks: its length.
int shown_name_length(const EventDefinition* event) {
    const int n = event->name_length < 0 ? 0 : event->name_length > EVENT_NAME_MAX ? EVENT_NAME_MAX : event->name_length;
    return static_cast<int>(length_without_trailing_blanks(event->name, static_cast<std::uint64_t>(n)));
}
constexpr int LOOP_TEXT_MAX = 1024;

// The loop's text, names joined by " -> ", NUL-terminated.
class LoopText {
public:
    // Adds the event's name and the arrow after it; false (nothing added) when what would
    // remain could no longer hold "... -> " and a last name.
    bool add_with_arrow(const EventDefinition* event) {
        const int n = shown_length(event);
        if (length_ + n + kArrow + kEllipsis + kArrow + EVENT_NAME_MAX > LOOP_TEXT_MAX) return false;
        put(event->name, n);
        put(" -> ", kArrow);
        return true;
    }
    void add_ellipsis() { put("... -> ", kEllipsis + kArrow); }
    void add_last(const EventDefinition* event) { put(event->name, shown_length(event)); }
    const char* text() {
        text_[length_] = '\0';
        return text_;
    }

private:
    static constexpr int kArrow = 4;
    static constexpr int kEllipsis = 3;
    static int shown_length(const EventDefinition* event) { return shown_name_length(event); }
    void put(const char* from, int n) {
        for (int i = 0; i < n && length_ < LOOP_TEXT_MAX; ++i) text_[length_++] = from[i];
    }
    char text_[LOOP_TEXT_MAX + 1];
    int length_ = 0;
};

}  // namespace

void note_key_loop(const EvaluationChain* chain, const EventDefinition* event) {
    if (chain == nullptr || chain->event->loop_noted != 0) return;
    // The events of the loop, innermost first; the last is `event`. A chain is never deeper
    // than the limit.
    const EventDefinition* loop[EVALUATION_DEPTH_LIMIT + 1];
    int count = 0;
    for (const EvaluationChain* link = chain; link != nullptr && count <= EVALUATION_DEPTH_LIMIT;
         link = link->outer) {
        loop[count++] = link->event;
        if (link->event == event) break;
    }
    LoopText text;
    for (int i = count - 1; i >= 0; --i) {
        if (!text.add_with_arrow(loop[i])) {
            text.add_ellipsis();
            break;
        }
    }
    text.add_last(event);
    host_put_message(current_task_context(), MSGCAT_EVENTS, NOTE_KEY_LOOP, text.text());
    for (int i = 0; i < count; ++i) loop[i]->loop_noted = 1;
}

void note_key_not_followed(const EvaluationChain* chain, const EventDefinition* found, const char* name,
                           std::int32_t key) {
    if (found == nullptr) {
        // Which keys of an event name nothing does not depend on how the event was reached;
        // its keys are gone through in order, so those up to the last one noted were noted.
        const EventDefinition* holder = chain != nullptr ? chain->event : nullptr;
        if (holder != nullptr && key < holder->missing_keys_noted) return;
        host_put_message(current_task_context(), MSGCAT_EVENTS, NOTE_KEY_NAMES_NO_EVENT, name);
        if (holder != nullptr) holder->missing_keys_noted = key + 1;
    } else if (chain_holds(chain, found)) {
        note_key_loop(chain, found);
    } else if (found->too_deep_noted == 0) {
        found->too_deep_noted = 1;
        const EventDefinition* last = chain->event;
        host_put_message(current_task_context(), MSGCAT_EVENTS, NOTE_KEY_CHAIN_TOO_DEEP, name, shown_name_length(last),
                         last->name, EVALUATION_DEPTH_LIMIT);
    }
}

void note_key_unfollowed(const EventDefinition* found, const char* name) {
    if (found->unfollowed_noted != 0) return;
    found->unfollowed_noted = 1;
    host_put_message(current_task_context(), MSGCAT_EVENTS, NOTE_KEY_LEADS_NOWHERE, name);
}
