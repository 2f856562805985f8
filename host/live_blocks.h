// The blocks an allocator holds, by address: an open-addressing table with linear probing
// in one array, so that taking and giving back a block costs a hash and a probe or two and
// no heap node of its own. The array grows (doubling) only when the table gets half full,
// so a module that takes and gives back blocks call after call allocates nothing here once
// the table has reached its working size. Entries read like a map's: `first` the block,
// `second` what the allocator knows of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace refhost {

template <typename Info>
class LiveBlocks {
public:
    struct Entry {
        void* first = nullptr;  // null: the slot is empty
        Info second{};
    };

    // Walks the occupied slots in table order.
    template <typename E>
    class Iter {
    public:
        Iter(E* at, E* end) : at_(at), end_(end) { skip(); }
        E& operator*() const { return *at_; }
        E* operator->() const { return at_; }
        Iter& operator++() {
            ++at_;
            skip();
            return *this;
        }
        bool operator==(const Iter& other) const { return at_ == other.at_; }
        bool operator!=(const Iter& other) const { return at_ != other.at_; }
        E* slot() const { return at_; }

    private:
        void skip() {
            while (at_ != end_ && at_->first == nullptr) ++at_;
        }
        E* at_;
        E* end_;
    };
    using iterator = Iter<Entry>;
    using const_iterator = Iter<const Entry>;

    LiveBlocks() = default;
    LiveBlocks(const LiveBlocks&) = delete;
    LiveBlocks& operator=(const LiveBlocks&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    iterator begin() { return {slots_.get(), slots_.get() + capacity_}; }
    iterator end() { return {slots_.get() + capacity_, slots_.get() + capacity_}; }
    const_iterator begin() const { return {slots_.get(), slots_.get() + capacity_}; }
    const_iterator end() const { return {slots_.get() + capacity_, slots_.get() + capacity_}; }

    iterator find(const void* block) {
        Entry* e = lookup(block);
        return e != nullptr ? iterator(e, slots_.get() + capacity_) : end();
    }
    const_iterator find(const void* block) const {
        const Entry* e = const_cast<LiveBlocks*>(this)->lookup(block);
        return e != nullptr ? const_iterator(e, slots_.get() + capacity_) : end();
    }
    std::size_t count(const void* block) const { return find(block) != end() ? 1 : 0; }

    const Info& at(const void* block) const {
        const_iterator it = find(block);
        if (it == end()) throw std::out_of_range("LiveBlocks::at: block not held");
        return it->second;
    }

    // Adds a block that is not held yet (a block the allocator just took); a null block
    // cannot be held.
    void emplace(void* block, const Info& info) {
        if ((size_ + 1) * 2 > capacity_) grow();
        std::size_t i = home(block);
        while (slots_[i].first != nullptr) i = (i + 1) & (capacity_ - 1);
        slots_[i] = Entry{block, info};
        ++size_;
    }

    // Removes the entry and closes the gap by moving later entries of the same probe run
    // back, so lookups never meet a hole inside their run (no tombstones to clean up).
    void erase(iterator it) {
        std::size_t hole = static_cast<std::size_t>(it.slot() - slots_.get());
        std::size_t i = hole;
        for (;;) {
            i = (i + 1) & (capacity_ - 1);
            if (slots_[i].first == nullptr) break;
            const std::size_t want = home(slots_[i].first);
            // Moves back only an entry whose home is not in (hole, i], cyclically.
            const bool stays = hole <= i ? (hole < want && want <= i) : (hole < want || want <= i);
            if (stays) continue;
            slots_[hole] = slots_[i];
            hole = i;
        }
        slots_[hole] = Entry{};
        --size_;
    }

    void clear() {
        for (std::size_t i = 0; i < capacity_; ++i) slots_[i] = Entry{};
        size_ = 0;
    }

private:
    std::size_t home(const void* block) const {
        // Blocks are at least 16-byte aligned; a multiplicative hash spreads the rest.
        const auto bits = reinterpret_cast<std::uintptr_t>(block) >> 4;
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & (capacity_ - 1);
    }

    Entry* lookup(const void* block) {
        if (capacity_ == 0 || block == nullptr) return nullptr;
        for (std::size_t i = home(block);; i = (i + 1) & (capacity_ - 1)) {
            if (slots_[i].first == block) return &slots_[i];
            if (slots_[i].first == nullptr) return nullptr;
        }
    }

    void grow() {
        const std::size_t old_capacity = capacity_;
        std::unique_ptr<Entry[]> old = std::move(slots_);
        capacity_ = old_capacity == 0 ? 16 : old_capacity * 2;
        slots_ = std::make_unique<Entry[]>(capacity_);
        size_ = 0;
        for (std::size_t i = 0; i < old_capacity; ++i) {
            if (old[i].first != nullptr) emplace(old[i].first, old[i].second);
        }
    }

    std::unique_ptr<Entry[]> slots_;
    std::size_t capacity_ = 0;  // a power of two, or 0 before the first block
    std::size_t size_ = 0;
};

}  // namespace refhost
