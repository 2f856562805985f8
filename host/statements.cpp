// The host's statement parser records and host arrays (statements.h).
#include "host/statements.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/service_support.h"

namespace refhost {

namespace {

constexpr std::int64_t ELEMENT_SIZE = 8;
constexpr std::int64_t FIRST_CAPACITY = 8;  // elements of a new array's first block

// Variadic entry point: the element size must be 8, and the value is read as a double. It answers
// the new element's index, or a negative status from a switch or from append.
std::int64_t svc_array_append(void* array, int element_size, ...) {
    int status = 0;
    if (failing("host_array_append", HOST_ARRAY_NO_MEMORY, &status)) return status;
    if (element_size != ELEMENT_SIZE) return HOST_ARRAY_BAD;
    va_list args;
    va_start(args, element_size);
    const double value = va_arg(args, double);
    va_end(args);
    return host().statements().append(static_cast<HostArray*>(array), value);
}

}  // namespace

// Links step to parser, parser to state and state to head. This is the chain that the task
// record's procedure_step leads to, and the host's user fills the chain head.
StatementHost::StatementHost(Host& host) : host_(host) {
    arrays_.host = &host;
    arrays_.name = "statement arrays";
    step_.parser = &parser_;
    parser_.state = &state_;
    state_.head = &head_;
}

// What the host's user did not give back goes with the task.
StatementHost::~StatementHost() {
    // Frees the blocks still listed as live in the arrays allocator.
    for (auto& [block, info] : arrays_.live) std::free(block);
}

std::int64_t StatementHost::append(HostArray* array, double value) {
    if (array == nullptr || array->value.count < 0) return HOST_ARRAY_BAD;
    const std::int64_t count = array->value.count;
    double* numbers = array->pointer.numbers;
    std::int64_t capacity = 0;
    // An empty array with null numbers needs no block. Any other array must point at a live block
    // of this allocator, and the block's size gives its capacity in doubles.
    if (count > 0 || numbers != nullptr) {
        const auto it = arrays_.live.find(numbers);
        if (it == arrays_.live.end()) return HOST_ARRAY_BAD;
        capacity = it->second.size / ELEMENT_SIZE;
        if (count > capacity) return HOST_ARRAY_BAD;
    }
    if (count >= INT32_MAX) return HOST_ARRAY_NO_MEMORY;
    // Growth goes 0 to 8 elements, then doubles, capped at INT32_MAX. Example: count 8 at capacity
    // 8 asks for 16 × 8 = 128 bytes. If that fails, the array keeps its old block and count.
    if (count == capacity) {
        std::int64_t grown = capacity == 0 ? FIRST_CAPACITY : capacity * 2;
        if (grown > INT32_MAX) grown = INT32_MAX;
        auto* block = static_cast<double*>(host_.allocate(arrays_, grown * ELEMENT_SIZE, ALLOC_DOUBLES));
        if (block == nullptr) return HOST_ARRAY_NO_MEMORY;
        if (count > 0) std::memcpy(block, numbers, static_cast<std::size_t>(count * ELEMENT_SIZE));
        // The old block is given back only after its doubles are copied, so its live entry is
        // replaced by the new one.
        if (numbers != nullptr) host_.release(arrays_, numbers, -1, FREE_MODE_DEFAULT);
        numbers = block;
        array->pointer.numbers = block;
    }
    numbers[count] = value;
    array->value.count = static_cast<std::int32_t>(count + 1);
    // The old count is the index of the value just stored.
    return count;
}

void StatementHost::release(HostArray* array) {
    if (array == nullptr || array->pointer.numbers == nullptr) return;
    // A block the allocator does not list is left alone, and so is the array.
    if (arrays_.live.find(array->pointer.numbers) == arrays_.live.end()) return;
    host_.release(arrays_, array->pointer.numbers, -1, FREE_MODE_DEFAULT);
    array->pointer.numbers = nullptr;
    array->value.count = 0;
}

void StatementHost::list_live(std::vector<LiveResource>& out) const {
    for (const auto& [block, info] : arrays_.live) {
        char what[96];
        std::snprintf(what, sizeof what, "%lld bytes at %p", static_cast<long long>(info.size), block);
        // Listed as not task-lifetime, so a sweep reports an array block still held even in its
        // counting run.
        out.push_back({arrays_.name, what, false});
    }
}

void install_statement_services(Host& host) {
    HOST_INSTALL(host.services(), host_array_append, svc_array_append);
    // Makes the current task record lead to the step, parser, state and head chain.
    host.block()->current_task->procedure_step = host.statements().step();
}

}  // namespace refhost
