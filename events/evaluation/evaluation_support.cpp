// Value vectors, sub-pools and reference chains of the evaluators.
#include "events/evaluation/evaluation_internal.h"

#include "frame/allocation.h"
#include "frame/host_services.h"
#include "frame/missing.h"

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
    if (chain != nullptr && chain->depth >= EVALUATION_DEPTH_LIMIT) return true;
    for (; chain != nullptr; chain = chain->outer) {
        if (chain->event == event) return true;
    }
    return false;
}
