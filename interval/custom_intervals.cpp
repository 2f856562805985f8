// Custom intervals: the INTERVALDS option, the task's catalogue with the host extension's
// instance, loading a custom interval's periods through the instance, and binding a custom
// interval's data set where the engine reads it itself.
#include "interval/custom_intervals.h"

#include <cstring>

#include "frame/dataset_rows.h"
#include "frame/host_services.h"
#include "frame/missing.h"
#include "frame/text.h"
#include "interval/custom_interval_records.h"
#include "interval/custom_name_forms.h"
#include "interval/custom_table_summary.h"
#include "interval/interval_names.h"
#include "interval/intervalds_text.h"

namespace {

// Returned when the catalogue block or its memory object cannot be made.
constexpr int STATUS_NO_MEMORY = static_cast<int>(0x80000803u);
// Reported when a memory object is absent or not valid, so it gives no status of its own.
constexpr int STATUS_NO_VALIDITY = static_cast<int>(0x80000805u);
// A custom-interval data set with no rows is refused before any variable is bound.
constexpr int STATUS_NO_ROWS = static_cast<int>(0x8000080bu);

constexpr int ENTRY_FIELD = 32;
// Parsing stops at this many entries, so a name past them is never found.
constexpr int ENTRIES_SEEN = KEPT_OPTION_ENTRIES;  // find_intervalds_entry looks at this many entries
static_assert(ENTRIES_SEEN == intervalds_text::ENTRIES_LOOKED_UP);

// Zeroes lengths and blank-pads the three fields, so compare_blank_padded sees an unset field as
// all blanks.
void blank_entry(CustomIntervalEntry* entry) {
    std::memset(entry, 0, sizeof *entry);
    std::memset(entry->name, ' ', sizeof entry->name);
    std::memset(entry->libref, ' ', sizeof entry->libref);
    std::memset(entry->member, ' ', sizeof entry->member);
}

// Stores a token into a 32-character field; the length kept is the token's own length
// without trailing blanks, so that a reference too long for its field is seen as such and
// refused when it is opened, never cut to another name.
void store_token(const char* token, int length, char* field, std::int16_t* field_length) {
    // A 40-character member keeps its first 32 characters but a length of 40, which
    // data_set_name_fault later refuses.
    copy_pad_blanks(token, min_int(length, ENTRY_FIELD), field, ENTRY_FIELD);
    *field_length = static_cast<std::int16_t>(min_int(length, 0x7FFF));
}

HostBlock* block() { return mcn_host_block; }

// Converts a text of the host encoding into UTF-16 through transcoder A; the number of
// units, 0 when nothing could be converted.
int to_utf16(const char* text, int length, char16_t* buffer, int capacity_bytes) {
    // Transcoder A of the host block converts host text into UTF-16.
    Transcoder* a = block()->transcoders->transcoder_a;
    std::int64_t written = 0;
    // An empty text gives 0 units, the same answer as a failed conversion.
    if (length <= 0) return 0;
    if (a->convert(a, text, length, buffer, capacity_bytes, &written, 0) != 0) return 0;
    // The transcoder reports bytes; two bytes make one unit, so "TEN" gives 6 bytes and 3 units.
    return static_cast<int>(written / 2);
}

// UTF-16 back to the host encoding through transcoder B; the bytes written, 0 when none.
int from_utf16(const char16_t* units, int count, char* buffer, int capacity) {
    Transcoder* b = block()->transcoders->transcoder_b;
    std::int64_t written = 0;
    if (count <= 0) return 0;
    // The length in units is doubled into bytes for the transcoder.
    if (b->convert(b, units, std::int64_t{count} * 2, buffer, capacity, &written, 0) != 0) return 0;
    return static_cast<int>(written);
}

// The memory object's status is read only when it is present and valid; a status call that answers
// 0 falls back to what it wrote.
int memory_object_failure(HostMemoryObject* memory) {
    int status = STATUS_NO_VALIDITY;
    if (memory != nullptr && memory->validity == MEMORY_OBJECT_VALID) {
        int written = 0;
        const int result = memory->status(memory, &written);
        status = result != 0 ? result : written;
    }
    // A zero status still counts as failure, so callers never mistake it for success.
    return status != 0 ? status : CUSTOM_STATUS_FAILED;
}

// The catalogue kept in the task's slot, or null.
CustomIntervalCatalog* catalogue_in_slot(TaskContext* context, int* slot_id) {
    char work[16];
    int id = 0;
    if (host_find_slot(context, 2, CATALOG_SLOT_KEY, CATALOG_SLOT_KEY_LENGTH, &id, work) != 0) return nullptr;
    if (slot_id != nullptr) *slot_id = id;
    // A slot id carries its page in the high 16 bits and its index in the low 16: id 0x00010003
    // reads pages[1][3].
    void*** pages = reinterpret_cast<void***>(context->slot_pages);
    if (pages == nullptr || pages[id >> 16] == nullptr) return nullptr;
    return static_cast<CustomIntervalCatalog*>(pages[id >> 16][id & 0xFFFF]);
}

// Gives the slot up after a failed set-up; its destroy callback frees the catalogue.
void give_up_slot(TaskContext* context) {
    char work[16];
    int id = 0;
    const int found = host_find_slot(context, 2, CATALOG_SLOT_KEY, CATALOG_SLOT_KEY_LENGTH, &id, work);
    if (found != 0) {
        host_put_status(0, found);
        return;
    }
    if (const int released = host_release_slot(context, id); released != 0) host_put_status(0, released);
}

// Registers every INTERVALDS entry with the instance. 0 or the failure status.
int register_entries(CustomIntervalCatalogInstance* instance) {
    char work[8];
    // No option or an empty one registers nothing and succeeds.
    char* text = host_get_option_value("INTERVALDS", work);
    if (text == nullptr || text[0] == '\0') return 0;
    // Uppercased in place, so names and references are registered in capitals.
    host_upcase(text, static_cast<std::int64_t>(std::strlen(text)));
    const char* cursor = nullptr;
    CustomIntervalEntry entry;
    // parse_intervalds_option returns 1 once no full name-and-reference pair is left.
    while (parse_intervalds_option(text, &entry, &cursor) == 0) {
        if (data_set_name_fault(entry.libref_length, entry.member_length) != DATASET_NAME_FITS) {
            // A reference that no data set can carry (a libref above 8 characters, a member
            // empty or above 32) is not registered under a shortened name: the name stays
            // unknown.
            host_put_status(0, CUSTOM_STATUS_FAILED);
            continue;
        }
        // 32, 8 and 32 units, the 64, 16 and 64 bytes CustomIntervalRegistration expects.
        char16_t name[32], libref[8], member[32];
        CustomIntervalRegistration registration{};
        registration.name = name;
        registration.libref = libref;
        registration.member = member;
        // A name that cannot be transcoded gives 0 units and, below, ends the whole registration.
        registration.name_units = to_utf16(entry.name, entry.name_length, name, sizeof name);
        registration.libref_units =
            entry.libref_length > 0 ? to_utf16(entry.libref, entry.libref_length, libref, sizeof libref) : 0;
        registration.member_units = to_utf16(entry.member, entry.member_length, member, sizeof member);
        if (registration.member_units == 0 || (entry.libref_length > 0 && registration.libref_units == 0)) {
            // A reference the transcoder cannot carry is not registered either.
            host_put_status(0, CUSTOM_STATUS_FAILED);
            continue;
        }
        // Unlike a bad reference, a bad name or a refused registration stops the remaining entries
        // and fails the set-up.
        if (registration.name_units == 0 ||
            instance->operations->register_entry(instance, &registration) != 0) {
            host_put_status(0, CUSTOM_STATUS_FAILED);
            return CUSTOM_STATUS_FAILED;
        }
    }
    return 0;
}

}  // namespace

// ---- INTERVALDS -----------------------------------------------------------------------

int parse_intervalds_option(const char* text, CustomIntervalEntry* entry, const char** cursor) {
    // Blanked first, so an entry without a libref keeps length 0 and a blank field.
    blank_entry(entry);
    // A null cursor starts at the text; a later call resumes after the previous entry.
    const char* p = *cursor != nullptr ? *cursor : text;
    const char* name = nullptr;
    p = intervalds_text::next_token(p, &name);
    // No name token ends the list, and the cursor is reset for the next pass.
    if (*name == '\0') {
        *cursor = nullptr;
        return 1;
    }
    const int name_length = static_cast<int>(p - name);
    const char* reference = nullptr;
    p = intervalds_text::next_token(p, &reference);
    // A name without a reference also ends the list; that name is dropped.
    if (*reference == '\0') {
        *cursor = nullptr;
        return 1;
    }
    const int reference_length = static_cast<int>(p - reference);
    // Unlike libref and member, the name is cut to 32 characters and its length capped to match.
    copy_pad_blanks(name, min_int(name_length, ENTRY_FIELD), entry->name, ENTRY_FIELD);
    entry->name_length = static_cast<std::int16_t>(min_int(name_length, ENTRY_FIELD));
    // The libref is stored only when the reference has one.
    const DataSetReference split = split_data_set_reference(reference, reference_length);
    if (split.libref_length > 0) store_token(split.libref, static_cast<int>(split.libref_length), entry->libref, &entry->libref_length);
    store_token(split.member, static_cast<int>(split.member_length), entry->member, &entry->member_length);
    // An overlong length stays as it is, for data_set_name_fault to refuse; otherwise trailing
    // blanks are trimmed from the stored field.
    entry->libref_length = static_cast<std::int16_t>(
        entry->libref_length > ENTRY_FIELD ? entry->libref_length
                                           : length_without_trailing_blanks(entry->libref, min_int(entry->libref_length, ENTRY_FIELD)));
    entry->member_length = static_cast<std::int16_t>(
        entry->member_length > ENTRY_FIELD ? entry->member_length
                                           : length_without_trailing_blanks(entry->member, min_int(entry->member_length, ENTRY_FIELD)));
    *cursor = p;
    return 0;
}

// *count gives the room in entries and comes back as the number filled; a null entries or absent
// option gives 0.
int list_intervalds_entries(CustomIntervalEntry* entries, int* count) {
    const int capacity = count != nullptr ? *count : 0;
    int found = 0;
    char work[8];
    char* text = host_get_option_value("INTERVALDS", work);
    if (text != nullptr && entries != nullptr) {
        host_upcase(text, static_cast<std::int64_t>(std::strlen(text)));
        const char* cursor = nullptr;
        while (found < capacity && parse_intervalds_option(text, &entries[found], &cursor) == 0) ++found;
    }
    if (count != nullptr) *count = found;
    return found;
}

namespace {

// The first ENTRIES_SEEN entries of INTERVALDS in *entries: those the task's catalogue kept
// when the option's text is the one they were split from, else split into `listed` (and
// kept for the next call). Returns their number.
int current_intervalds_entries(CustomIntervalEntry* listed, const CustomIntervalEntry** entries) {
    *entries = listed;
    char work[8];
    char* text = host_get_option_value("INTERVALDS", work);
    if (text == nullptr) return 0;
    const std::size_t length = std::strlen(text);
    KeptIntervaldsEntries* kept = kept_intervalds_entries(find_custom_interval_catalog());
    // The kept entries are reused only when the option's text equals, byte for byte and in length,
    // the text they were split from.
    if (kept != nullptr && kept->text_length >= 0 && static_cast<std::size_t>(kept->text_length) == length &&
        std::memcmp(kept->text, text, length) == 0) {
        *entries = kept->entries;
        return kept->count;
    }
    // Kept only when the text fits the kept buffer; a longer text is split again on every call.
    const bool keep = kept != nullptr && length <= sizeof kept->text;
    if (keep) {
        // Marked invalid while being rebuilt, so a half-filled copy never matches.
        kept->text_length = -1;
        std::memcpy(kept->text, text, length);
    }
    // Uppercased after the raw text was copied, so the kept text matches the option as the host
    // returns it.
    host_upcase(text, static_cast<std::int64_t>(length));
    const char* cursor = nullptr;
    int found = 0;
    while (found < ENTRIES_SEEN && parse_intervalds_option(text, &listed[found], &cursor) == 0) ++found;
    if (keep) {
        // The length is set last, which makes the kept entries valid again.
        std::memcpy(kept->entries, listed, sizeof *listed * static_cast<std::size_t>(found));
        kept->count = found;
        kept->text_length = static_cast<std::int32_t>(length);
    }
    return found;
}

}  // namespace

int find_intervalds_entry(CustomIntervalEntry* entry, IntervalSpec* interval, std::int32_t* multiplier,
                          std::int32_t* shift_index) {
    // Outputs are preset to -1 and a blank entry, which is what a miss leaves.
    if (multiplier != nullptr) *multiplier = -1;
    if (shift_index != nullptr) *shift_index = -1;
    if (entry != nullptr) blank_entry(entry);
    if (entry == nullptr || interval == nullptr) return 1;
    CustomIntervalEntry listed[ENTRIES_SEEN];
    const CustomIntervalEntry* entries = nullptr;
    const int count = current_intervalds_entries(listed, &entries);
    const int length = interval->name_size();
    // Uppercases the caller's interval name in place before comparing.
    host_upcase(interval->name, length);
    auto answer = [&](const CustomIntervalEntry& found, std::int32_t m, std::int32_t s) {
        *entry = found;
        if (multiplier != nullptr) *multiplier = m;
        if (shift_index != nullptr) *shift_index = s;
        return 0;
    };
    // An exact name match wins and answers multiplier 1 and shift 0.
    for (int i = 0; i < count; ++i) {
        if (compare_blank_padded(entries[i].name, entries[i].name_length, interval->name, length) == 0) {
            return answer(entries[i], 1, 0);
        }
    }
    // Without a positive multiplier no stem match is tried.
    if (interval->multiplier <= 0) return 1;
    // An entry's name followed by the multiplier and shift the record holds, however their
    // digits are written (FQ01 is FQ, FQ2.02 is FQ2.2).
    for (int i = 0; i < count; ++i) {
        const int stem = entries[i].name_length;
        // The entry's name must be a proper prefix of the interval's name.
        if (stem >= length || std::memcmp(entries[i].name, interval->name, static_cast<std::size_t>(stem)) != 0) continue;
        if (custom_name_forms::rest_writes(interval->name + stem, length - stem, interval->multiplier,
                                           interval->shift_index)) {
            return answer(entries[i], interval->multiplier, interval->shift_index);
        }
    }
    return 1;
}

// ---- The catalogue -------------------------------------------------------------------

void release_custom_interval_catalog(TaskContext* context, int slot_id) {
    // The slot's destroy callback: releases instance, extension and memory in that order, clearing
    // each pointer, then frees the block.
    void*** pages = reinterpret_cast<void***>(context->slot_pages);
    if (pages == nullptr || pages[slot_id >> 16] == nullptr) return;
    auto* catalogue = static_cast<CustomIntervalCatalog*>(pages[slot_id >> 16][slot_id & 0xFFFF]);
    if (catalogue == nullptr) return;
    if (catalogue->instance != nullptr) {
        catalogue->instance->release(catalogue->instance);
        catalogue->instance = nullptr;
    }
    if (catalogue->extension != nullptr) {
        catalogue->extension->release(catalogue->extension);
        catalogue->extension = nullptr;
    }
    if (catalogue->memory != nullptr) {
        catalogue->memory->release(catalogue->memory);
        catalogue->memory = nullptr;
    }
    HostAllocator* allocator = block()->catalogue_allocator;
    allocator->free(allocator, catalogue, -1, FREE_MODE_DEFAULT);
}

int open_custom_interval_catalog(CustomIntervalCatalog** out) {
    *out = nullptr;
    TaskContext* context = current_task_context();
    // A catalogue already in the slot is returned without any further set-up.
    if (CustomIntervalCatalog* existing = catalogue_in_slot(context, nullptr)) {
        *out = existing;
        return 0;
    }
    HostAllocator* allocator = block()->catalogue_allocator;
    // The block carries the summaries of the task's tables after the catalogue's head.
    auto* catalogue = static_cast<CustomIntervalCatalog*>(
        allocator->alloc(allocator, static_cast<std::int64_t>(custom_catalog_block_size()), ALLOC_ZEROED));
    if (catalogue == nullptr) return STATUS_NO_MEMORY;
    mark_custom_catalog_block(catalogue);

    char work[16];
    int id = 0;
    // Three cases: no slot yet creates, names and fills one; an existing slot takes the block; any
    // other answer is a failure.
    const int found = host_find_slot(context, 2, CATALOG_SLOT_KEY, CATALOG_SLOT_KEY_LENGTH, &id, work);
    int status = 0;
    if (found == SLOT_NOT_FOUND) {
        void* callback = nullptr;
        status = host_make_destroy_callback(reinterpret_cast<void*>(&release_custom_interval_catalog), &callback,
                                            context, mcn_module_handle);
        if (status >= 0) status = host_create_slot(context, &id, catalogue, callback);
        if (status >= 0) {
            // The slot holds the catalogue and its callback from here on; when naming it
            // fails, giving the slot up runs the callback, which frees the catalogue.
            if (const int named = host_name_slot(context, 1, CATALOG_SLOT_KEY, CATALOG_SLOT_KEY_LENGTH, id);
                named < 0) {
                host_put_status(0, named);
                if (const int released = host_release_slot(context, id); released != 0) host_put_status(0, released);
                return named;
            }
        }
    } else if (found == 0) {
        status = host_set_slot_object(context, id, catalogue);
    } else {
        status = found;
    }
    // Until the slot holds the block, a failure frees it directly, as it does when the lookup
    // answered neither 0 nor SLOT_NOT_FOUND.
    if (status < 0 || (found != 0 && found != SLOT_NOT_FOUND)) {
        allocator->free(allocator, catalogue, -1, FREE_MODE_DEFAULT);
        return status < 0 ? status : CUSTOM_STATUS_FAILED;
    }

    // From here the slot owns the block, so failures go through give_up_slot instead of freeing
    // it.
    status = 0;
    catalogue->memory = static_cast<HostMemoryObject*>(host_create_memory_object(nullptr, nullptr));
    if (catalogue->memory == nullptr) {
        status = STATUS_NO_MEMORY;
    } else {
        if (context->transcoder_a != nullptr) {
            catalogue->transcoder_a = context->transcoder_a;
            catalogue->transcoder_a_58 = context->transcoder_a->field_58;
            catalogue->transcoder_a_60 = context->transcoder_a->field_60;
        }
        if (context->transcoder_b != nullptr) {
            catalogue->transcoder_b = context->transcoder_b;
            catalogue->transcoder_b_58 = context->transcoder_b->field_58;
            catalogue->transcoder_b_60 = context->transcoder_b->field_60;
        }
        // The extension's name in UTF-16, 8 units long.
        static constexpr char16_t kExtension[] = u"hxecintc";
        catalogue->extension = static_cast<CustomIntervalExtension*>(
            mcn_host_environment->load_extension(mcn_host_environment, kExtension, 8, catalogue->memory));
        if (catalogue->extension == nullptr) {
            status = memory_object_failure(catalogue->memory);
        } else {
            catalogue->instance = catalogue->extension->operations->create_instance(catalogue->extension, catalogue->memory);
            if (catalogue->instance == nullptr) {
                status = memory_object_failure(catalogue->memory);
            } else {
                // Set-up ends with registering every INTERVALDS entry; its failure also gives the
                // slot up.
                status = register_entries(catalogue->instance);
            }
        }
    }
    if (status != 0) {
        // Giving the slot up runs the destroy callback, which releases whatever was made so far.
        give_up_slot(context);
        return status;
    }
    *out = catalogue;
    return 0;
}

CustomIntervalCatalog* find_custom_interval_catalog() { return catalogue_in_slot(current_task_context(), nullptr); }

// The same test with a fresh catalogue pointer and name buffer, both discarded.
int is_custom_interval_name(const char* text, int length) {
    CustomIntervalCatalog* catalogue = nullptr;
    CustomNameUnits units;
    return is_custom_interval_name(text, length, &catalogue, &units);
}

int is_custom_interval_name(const char* text, int length, CustomIntervalCatalog** out, CustomNameUnits* name) {
    // A catalogue already in *out is reused; only a null one is opened and stored back.
    CustomIntervalCatalog* catalogue = *out;
    if (catalogue == nullptr) {
        const int status = open_custom_interval_catalog(&catalogue);
        // Any failure comes back negative: a positive status is negated.
        if (status != 0) return status < 0 ? status : -status;
        *out = catalogue;
    }
    // The byte length is kept so resolve_and_find reuses these units only for a name of the same
    // size.
    name->bytes = length;
    name->count = to_utf16(text, length, name->units, sizeof name->units);
    // A name that cannot be transcoded is not a custom interval.
    if (name->count == 0) return 0;
    std::uint8_t record[48] = {};
    // KIND_CUSTOM when the instance knows the name, else 0.
    return catalogue->instance->operations->is_custom(catalogue->instance, name->units, name->count, record) == 0
               ? KIND_CUSTOM
               : 0;
}

void release_custom_interval(CustomIntervalTable* table) {
    if (table != nullptr) table->release(table);
}

// ---- Custom-interval data sets -------------------------------------------------------

int open_custom_data_set(const char* libref, int libref_length, const char* member, int member_length,
                         DataSetView** data_set) {
    // A name the open refuses becomes CUSTOM_STATUS_FAILED; other statuses pass through.
    const int status = open_data_set(libref, libref_length, member, member_length, OPEN_FLAGS_CUSTOM_INTERVALS, data_set);
    return status == DATASET_NAME_REFUSED ? CUSTOM_STATUS_FAILED : status;
}

int bind_custom_variables(RowReadState* state, VariableDescriptor* begin_info, std::uint32_t* flags) {
    *flags = 0;
    ViewReader* reader = &state->reader;
    // Room for three variables: BEGIN, END and SEASON.
    int status = begin_row_binding(reader, 3);
    if (status < 0) return status;
    int number = 0;
    // BEGIN is required: not finding it returns the failure.
    status = find_data_set_variable(reader->view, "BEGIN", 5, &number, begin_info);
    // BEGIN must be numeric: a text value is never read into the 8-byte buffer.
    if (status >= 0 && begin_info->type != VARIABLE_NUMERIC) status = CUSTOM_STATUS_FAILED;
    if (status >= 0) status = bind_row_variable(reader, number, &state->begin, 8);
    if (status < 0) return status;
    // An END or SEASON of text is taken as absent rather than read as a number.
    if (bind_optional_row_variable(reader, "END", 3, VARIABLE_NUMERIC, &state->end, 8)) *flags |= LOAD_FLAG_END;
    if (bind_optional_row_variable(reader, "SEASON", 6, VARIABLE_NUMERIC, &state->season, 8)) {
        *flags |= LOAD_FLAG_SEASON;
    }
    finish_row_binding(reader);
    return 0;
}

namespace {

// Every row starts with the three buffers missing: a variable that is not bound, or that
// the row lacks, reads as MISSING.
void start_custom_row(void* context) {
    auto* state = static_cast<RowReadState*>(context);
    state->begin = MISSING;
    state->end = MISSING;
    state->season = MISSING;
}

}  // namespace

RowReadStatus read_custom_row(RowReadState* state, int request, int* ended_by) {
    // Each row step runs start_custom_row first, so the buffers hold MISSING for anything the row
    // does not supply.
    return read_data_set_row(&state->reader, RowStep{request, nullptr, &start_custom_row, state}, ended_by);
}

int read_custom_interval_rows(RowReadState* state, CustomIntervalLoadRequest* request, CustomIntervalTable* table) {
    std::int32_t i = 0;
    int status = 0;
    for (;; ++i) {
        // A state with no view reads no rows and yields an empty table.
        if (state->reader.view == nullptr) break;
        int ended_by = 0;
        const RowReadStatus read = read_custom_row(state, READ_NEXT, &ended_by);
        if (read != ROW_READ) {
            // The end of the rows, or a positive answer of the host, is no failure.
            status = read == ROW_FAILED ? ended_by : 0;
            break;
        }
        // A row past row_count is read but not stored, so at most row_count periods are kept.
        if (i == request->row_count) break;
        table->begin[i] = state->begin;
        // end and season are written only when their columns were bound; the table's arrays for
        // them are null otherwise.
        if (request->flags & LOAD_FLAG_END) table->end[i] = state->end;
        if (request->flags & LOAD_FLAG_SEASON) table->season[i] = state->season;
    }
    table->period_count = i;
    state->status = status;
    // The host sees only CUSTOM_ROWS_FAILED; the exact status is left in state->status.
    return status < 0 ? static_cast<int>(CUSTOM_ROWS_FAILED) : 0;
}

namespace {

// The key an interval resolves to, with the buffers it points into.
struct ResolvedKey {
    // 32, 10 and 32 units, the 64, 20 and 64 bytes CUSTOM_KEY_* require.
    char16_t key_units[32], libref_units[10], member_units[32];
    // key_units starts at -1 and the other counts at 0, the presets resolve expects.
    CustomIntervalKey key{key_units, -1, libref_units, 0, member_units, 0};
};

// Resolves the interval's name with its multiplier and shift to a key of the instance and
// finds the table cached under it: 0 (with *found null when nothing is cached, and
// key.key_units 0 when the name is no custom interval), or CUSTOM_STATUS_FAILED.
// `kept` is the name in UTF-16 when the caller holds it.
int resolve_and_find(CustomIntervalCatalogInstance* instance, IntervalSpec* interval, ResolvedKey* resolved,
                     CustomIntervalTable** found, const CustomNameUnits* kept = nullptr) {
    *found = nullptr;
    char16_t buffer[22];
    const char16_t* name = buffer;
    int units = 0;
    // The kept units are what transcoding the same bytes here gives, when they fit here.
    constexpr int kRoom = static_cast<int>(sizeof buffer / sizeof buffer[0]);
    // Reused only when the kept units came from a name of the same byte length and fit the 22-unit
    // buffer.
    if (kept != nullptr && kept->bytes == interval->name_size() && kept->count > 0 && kept->count <= kRoom) {
        name = kept->units;
        units = kept->count;
    } else {
        units = to_utf16(interval->name, interval->name_size(), buffer, sizeof buffer);
    }
    CustomIntervalKey& key = resolved->key;
    std::int32_t a = 0, b = 0;
    // A failed resolve or a negative key count is reported as CUSTOM_STATUS_FAILED.
    if (instance->operations->resolve(instance, name, units, interval->multiplier, interval->shift_index, &key, &a,
                                      &b) != 0 ||
        key.key_units < 0) {
        return CUSTOM_STATUS_FAILED;
    }
    // 0 units: the name is no custom interval, which is not a failure.
    if (key.key_units == 0) return 0;
    if (instance->operations->find_table(instance, key.key, key.key_units, found) != 0) return CUSTOM_STATUS_FAILED;
    return 0;
}

}  // namespace

// Never opens the catalogue: without one, or without its instance, it answers 0 with no table.
int find_loaded_custom_interval(IntervalSpec* interval, CustomIntervalTable** table,
                                CustomIntervalCatalog* catalogue, const CustomNameUnits* name) {
    *table = nullptr;
    if (catalogue == nullptr) catalogue = find_custom_interval_catalog();
    if (catalogue == nullptr || catalogue->instance == nullptr) return 0;
    ResolvedKey resolved;
    return resolve_and_find(catalogue->instance, interval, &resolved, table, name);
}

int custom_table_format_name(const CustomIntervalTable* table, char* name, int capacity) {
    // A table without a format name gives 0 bytes.
    if (table->format_name == nullptr || table->format_name_units <= 0) return 0;
    return from_utf16(table->format_name, table->format_name_units, name, capacity);
}

int load_custom_interval(IntervalSpec* interval, CustomIntervalTable** table) {
    *table = nullptr;
    CustomIntervalCatalog* catalogue = nullptr;
    int status = open_custom_interval_catalog(&catalogue);
    // A catalogue that cannot be opened returns its status before any lookup.
    if (status != 0) return status;
    CustomIntervalCatalogInstance* instance = catalogue->instance;
    ResolvedKey resolved;
    const CustomIntervalKey& key = resolved.key;
    CustomIntervalTable* found = nullptr;
    if (const int result = resolve_and_find(instance, interval, &resolved, &found); result != 0) return result;
    if (key.key_units == 0) return 0;
    // A table already loaded under the key is returned as it is.
    if (found != nullptr) {
        *table = found;
        return 0;
    }

    char libref[DATASET_LIBREF_MAX], member[DATASET_MEMBER_MAX];
    const int libref_length = from_utf16(key.libref, key.libref_units, libref, sizeof libref);
    const int member_length = from_utf16(key.member, key.member_units, member, sizeof member);
    // A libref that was given but cannot be converted back, or any unconvertible member, fails the
    // load.
    if ((key.libref_units > 0 && libref_length == 0) || member_length == 0) {
        host_put_status(0, CUSTOM_STATUS_FAILED);
        return CUSTOM_STATUS_FAILED;
    }
    DataSetView* data_set = nullptr;
    status = open_custom_data_set(libref, libref_length, member, member_length, &data_set);
    // Failing to open returns at once; from here on the data set is closed on every path.
    if (status < 0) return status;

    RowReadState state;
    // Zeroed so the reader head starts empty and status starts at 0.
    std::memset(&state, 0, sizeof state);
    state.reader.view = data_set;
    std::int64_t count = 0;
    status = host_dataset_attribute(data_set, DATASET_ATTRIBUTE_OBSERVATIONS, &count);
    // An observation count of 0 or less falls back to the logical count; the first call's status
    // is discarded.
    if (count <= 0) host_dataset_attribute(data_set, DATASET_ATTRIBUTE_LOGICAL_COUNT, &count);
    state.observation_count = count;
    status = 0;
    VariableDescriptor begin_info;
    std::uint32_t flags = 0;
    // Checked in order: no rows, a count beyond 32 bits, then binding the variables.
    if (count <= 0) {
        status = STATUS_NO_ROWS;
    } else if (count > 0x7FFFFFFF) {
        // The request carries the row count in 32 bits: a count that does not fit is
        // refused rather than wrapped.
        status = CUSTOM_STATUS_FAILED;
    } else {
        status = bind_custom_variables(&state, &begin_info, &flags);
    }
    if (status >= 0) {
        CustomIntervalLoadRequest request;
        std::memset(&request, 0, sizeof request);
        // Holds up to 32 units; longer format names are cut to 32 characters before converting.
        char16_t format[32];
        request.flags = flags;
        request.row_count = static_cast<std::int32_t>(count);
        request.libref = key.libref;
        request.libref_units = key.libref_units;
        request.member = key.member;
        request.member_units = key.member_units;
        if (begin_info.format_name_length > 0) {
            const int format_units = to_utf16(begin_info.format_name, min_int(begin_info.format_name_length, 32),
                                              format, sizeof format);
            if (format_units > 0) {
                request.format_name = format;
                request.format_name_units = format_units;
                // A width of 0 is passed as -1.
                request.format_width = begin_info.format_width != 0 ? begin_info.format_width : -1;
                request.format_width_again = request.format_width;
            }
        }
        // The host calls read_custom_interval_rows with this state; the callback is released once
        // load_table returns.
        const int loaded = instance->operations->load_table(instance, &request, &read_custom_interval_rows, &state,
                                                            catalogue->memory);
        host_release_callback(reinterpret_cast<void*>(&read_custom_interval_rows));
        // A host failure is read from the memory object; a negative row status from the callback
        // overrides either answer.
        status = loaded == 0 ? state.status : memory_object_failure(catalogue->memory);
        if (state.status < 0) status = state.status;
        if (status >= 0) {
            // The new table is looked up again under the key; finding none is a failure.
            if (instance->operations->find_table(instance, key.key, key.key_units, &found) != 0 || found == nullptr) {
                status = CUSTOM_STATUS_FAILED;
            } else {
                *table = found;
                status = 0;
            }
        }
    }
    // Any failure is reported to the host before the data set is closed.
    if (status < 0) host_put_status(0, status);
    close_data_set(&state.reader);
    return status < 0 ? status : 0;
}
