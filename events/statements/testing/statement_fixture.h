// Test fixture for the statement drivers: plays the host procedure that parses EVENT and
// DATEKEY statements. A StatementScript builds ParsedStatement records with their option
// slots (flags, numbers, texts, counted-string chains over several blocks, host arrays,
// IntervalSpecs, data set handles), links them after the host's chain head, and drives
// the parser's action routine over date lists as the host's parser does. Freeing the
// statements fills them with a poison byte first, so that whatever still points into
// them reads garbage.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "events/statements/statement_chain.h"
#include "frame/host_services.h"
#include "frame/statement_records.h"
#include "host/host.h"
#include "host/statements.h"
#include "interval/interval_names.h"

namespace statement_testing {

inline constexpr std::uint8_t FREED_STATEMENT_BYTE = 0xDB;

// One value item of a date list: the token's kind and sub-kind and the item's values.
struct DateItem {
    std::int16_t kind;
    std::int16_t sub_kind;
    std::vector<double> values;
};

class StatementScript {
public:
    explicit StatementScript(refhost::Host& host) : host_(host) {}
    ~StatementScript() {
        free_statements();
        for (const Block& block : blocks_) std::free(block.bytes);
    }
    StatementScript(const StatementScript&) = delete;
    StatementScript& operator=(const StatementScript&) = delete;

    // A statement appended to the chain, its keyword ("EVENTDE", "DATEKEYK" ...) stored
    // blank-padded, with all 22 slots empty. The chain is linked after the host's head.
    ParsedStatement* add(std::string_view keyword, std::uint8_t flags = 0, std::uint8_t second_flags = 0) {
        auto* statement = static_cast<ParsedStatement*>(take(sizeof(ParsedStatement)));
        std::memset(statement->keyword, ' ', sizeof statement->keyword);
        std::memcpy(statement->keyword, keyword.data(), std::min(keyword.size(), sizeof statement->keyword));
        statement->flags = flags;
        statement->second_flags = second_flags;
        statement->options = static_cast<StatementOptions*>(take(sizeof(StatementOptions)));
        if (last_ == nullptr) {
            host_.statements().head().first = statement;
        } else {
            last_->next = statement;
        }
        last_ = statement;
        statements_.push_back(statement);
        return statement;
    }

    static OptionSlot& slot(ParsedStatement* statement, int number) { return statement->options->slots[number]; }

    // A chain of counted strings, `per_block` strings to a block; the slot's count is the
    // number of strings unless `count` is given.
    void names(ParsedStatement* statement, int number, const std::vector<std::string>& strings, int per_block = 5,
               std::int32_t count = -1) {
        OptionSlot& s = slot(statement, number);
        s.given = 1;
        s.value.count = count >= 0 ? count : static_cast<std::int32_t>(strings.size());
        s.pointer.strings = chain(strings, per_block);
    }

    CountedStringBlock* chain(const std::vector<std::string>& strings, int per_block = 5) {
        CountedStringBlock* first = nullptr;
        CountedStringBlock* last = nullptr;
        std::int32_t index = -1;
        for (std::size_t i = 0; i < strings.size(); i += static_cast<std::size_t>(per_block)) {
            const std::size_t end = std::min(strings.size(), i + static_cast<std::size_t>(per_block));
            std::size_t bytes = sizeof(CountedStringBlock);
            for (std::size_t k = i; k < end; ++k) bytes += 1 + std::min<std::size_t>(strings[k].size(), 255);
            auto* block = static_cast<CountedStringBlock*>(take(bytes));
            std::uint8_t* p = block->strings();
            for (std::size_t k = i; k < end; ++k) {
                const std::size_t n = std::min<std::size_t>(strings[k].size(), 255);
                *p++ = static_cast<std::uint8_t>(n);
                std::memcpy(p, strings[k].data(), n);
                p += n;
            }
            index += static_cast<std::int32_t>(end - i);
            block->last_index = index;
            (last == nullptr ? first : last->next) = block;
            last = block;
        }
        return first;
    }

    void number(ParsedStatement* statement, int number, double value) {
        OptionSlot& s = slot(statement, number);
        s.given = 1;
        s.value.number = value;
    }

    // A text with its length: the text's own, or the one given (which may differ, even be
    // negative, as a host may say).
    static constexpr std::int32_t TEXT_SIZE = INT32_MIN;
    void text(ParsedStatement* statement, int number, std::string_view value, std::int32_t length = TEXT_SIZE) {
        OptionSlot& s = slot(statement, number);
        s.given = 1;
        s.value.count = length != TEXT_SIZE ? length : static_cast<std::int32_t>(value.size());
        auto* copy = static_cast<char*>(take(value.size() + 1));
        std::memcpy(copy, value.data(), value.size());
        s.pointer.text = copy;
    }

    // The values in a host array of the slot, appended as the host's parser appends them.
    void numbers(ParsedStatement* statement, int number, const std::vector<double>& values) {
        OptionSlot& s = slot(statement, number);
        s.given = 1;
        for (double v : values) host_.statements().append(&s, v);
    }

    // An interval name parsed into an IntervalSpec that the slot's value points to.
    void interval(ParsedStatement* statement, int number, std::string_view name) {
        auto* parsed = static_cast<IntervalSpec*>(take(sizeof(IntervalSpec)));
        parse_interval_name(name.data(), static_cast<int>(name.size()), parsed);
        handle(statement, number, parsed);
    }

    void handle(ParsedStatement* statement, int number, void* object) {
        OptionSlot& s = slot(statement, number);
        s.given = 1;
        s.value.object = object;
    }

    // The date lists of a definition statement as the host's parser reads them: step 1
    // names the kinds and group-sizes slots, then each item is a step 2 with its token,
    // its values appended to the filling slot, and a step 3. The slots become host arrays.
    // Once a step leaves a status pending the parser stops, and its next action (of another
    // code) raises the status. False when the host could not grow the filling slot: the
    // parser then raises the out-of-memory error itself and stops.
    bool parse_dates(ParsedStatement* statement, const std::vector<DateItem>& items, int filling = SLOT_SECOND,
                     int kinds = SLOT_TIMING_KINDS, int groups = SLOT_GROUP_SIZES) {
        StatementParseState& state = host_.statements().state();
        state.parsing = statement;
        state.filling_slot = static_cast<std::int16_t>(filling);
        OptionSlot& values = slot(statement, filling);
        values.given = 1;
        const bool complete = read_items(state, values, items, kinds, groups);
        if (state.pending_status != 0) act(0, nullptr, 0, 0, 0);
        state.parsing = nullptr;
        return complete;
    }

    // One call of the action routine with an action of code 41 (or `code`).
    static int act(std::int16_t step, const ParserToken* token, std::int16_t first_slot = 0,
                   std::int16_t second_slot = 0, std::int16_t code = PARSER_ACTION_DATE_LIST) {
        ParserAction action{};
        action.code = code;
        action.step = step;
        action.first_slot = first_slot;
        action.second_slot = second_slot;
        return statement_list_parse_callback(nullptr, token, &action, nullptr);
    }

    // Gives the host arrays of every slot back, fills every statement block with the
    // poison byte and unlinks the chain. The blocks themselves stay until the script ends.
    void free_statements() {
        for (ParsedStatement* statement : statements_) {
            for (OptionSlot& s : statement->options->slots) host_.statements().release(&s);
        }
        for (const Block& block : blocks_) std::memset(block.bytes, FREED_STATEMENT_BYTE, block.size);
        if (!statements_.empty()) host_.statements().head().first = nullptr;
        statements_.clear();
        last_ = nullptr;
    }

private:
    bool read_items(StatementParseState& state, OptionSlot& values, const std::vector<DateItem>& items, int kinds,
                    int groups) {
        act(PARSER_STEP_START, nullptr, static_cast<std::int16_t>(kinds), static_cast<std::int16_t>(groups));
        for (const DateItem& item : items) {
            if (state.pending_status != 0) return true;
            ParserToken token{};
            token.kind = item.kind;
            token.sub_kind = item.sub_kind;
            act(PARSER_STEP_VALUE, &token);
            if (state.pending_status != 0) return true;
            for (double v : item.values) {
                if (host_.statements().append(&values, v) < 0) {
                    host_set_error(ERR_OUT_OF_MEMORY, 0);
                    return false;
                }
            }
            act(PARSER_STEP_CLOSE, &token);
        }
        return true;
    }

    struct Block {
        void* bytes;
        std::size_t size;
    };

    void* take(std::size_t size) {
        void* bytes = std::calloc(1, size);
        blocks_.push_back({bytes, size});
        return bytes;
    }

    refhost::Host& host_;
    std::vector<Block> blocks_;
    std::vector<ParsedStatement*> statements_;
    ParsedStatement* last_ = nullptr;
};

}  // namespace statement_testing
