// Memory for the columns of large data-set members. A block of 2 MiB or more is mapped on
// its own, aligned to 2 MiB, with transparent huge pages requested: filling it then takes
// one page fault per 2 MiB instead of one per 4 KiB, which is most of the time a large
// member takes to read where page faults are dear. Smaller blocks come from operator new.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace refhost {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

inline void* map_large_block(std::size_t bytes) {
    const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    // Keep the aligned part: give back what lies before and after it.
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::size_t tail = start + size + kHugePage - (aligned + size);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

inline void unmap_large_block(void* block, std::size_t bytes) {
    ::munmap(block, (bytes + kHugePage - 1) / kHugePage * kHugePage);
}

template <typename T>
struct LargeBlockAllocator {
    using value_type = T;
    LargeBlockAllocator() = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugePage) return static_cast<T*>(::operator new(bytes));
        return static_cast<T*>(map_large_block(bytes));
    }
    void deallocate(T* block, std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugePage) return ::operator delete(block);
        unmap_large_block(block, bytes);
    }
    template <typename U>
    bool operator==(const LargeBlockAllocator<U>&) const { return true; }
};

}  // namespace refhost
