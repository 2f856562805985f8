// Reading a host data set row by row (dataset_rows.h).
#include "frame/dataset_rows.h"

#include <cstring>

#include "frame/host_services.h"

int open_data_set(const char* libref, int libref_length, const char* member, int member_length,
                  std::uint32_t open_flags, DataSetView** view) {
    *view = nullptr;
    // A reference too long for the open record is refused, never cut to another name.
    if (data_set_name_fault(libref_length, member_length) != DATASET_NAME_FITS) return DATASET_NAME_REFUSED;
    DataSetOpenSpec open_spec;
    // The record is zeroed first, so every field not set below (reserved bytes included) reaches
    // the host as 0. The libref is then blank-padded, which leaves 8 blanks when there is no
    // libref.
    std::memset(&open_spec, 0, sizeof open_spec);
    std::memset(open_spec.libref, ' ', sizeof open_spec.libref);
    if (libref_length > 0) std::memcpy(open_spec.libref, libref, static_cast<std::size_t>(libref_length));
    // The member is copied without padding, so the zeroed record leaves zeros after its text. The
    // fault check above guarantees 1 to 32 bytes here.
    std::memcpy(open_spec.member, member, static_cast<std::size_t>(member_length));
    open_spec.member_length = static_cast<std::int16_t>(member_length);
    open_spec.open_flags = open_flags;
    open_spec.minus_one = -1;
    open_spec.one = 1;
    void* opened = nullptr;
    const int status = host_dataset_open(&opened, &open_spec);
    // Only a negative status counts as a failure, and *view stays null until this point.
    if (status < 0) return status;
    *view = static_cast<DataSetView*>(opened);
    return 0;
}

int begin_row_binding(ViewReader* reader, int capacity) {
    void* binding = nullptr;
    const int status = host_binding_create(reader->view, capacity, &binding);
    if (status < 0) return status;
    reader->cursor = static_cast<DataSetCursor*>(binding);
    return 0;
}

int find_data_set_variable(DataSetView* view, const char* name, int length, int* number, VariableDescriptor* info) {
    const int status = host_dataset_find_variable(view, name, length, number, 0);
    if (status < 0) return status;
    return host_variable_info(view, *number, info);
}

int bind_row_variable(ViewReader* reader, int number, void* buffer, int width) {
    return host_binding_bind(reader->cursor, number, 0, buffer, width, 8, 0, 0);
}

bool bind_optional_row_variable(ViewReader* reader, const char* name, int length, std::uint8_t type, void* buffer,
                                int width) {
    int number = 0;
    VariableDescriptor info;
    // A lookup that succeeds but gives a number below 1 counts as absent, so nothing is bound to
    // variable 0 or a negative number.
    if (host_dataset_find_variable(reader->view, name, length, &number, 0) < 0 || number < 1) return false;
    // A type mismatch leaves the buffer unbound, so a numeric buffer never receives character
    // bytes, nor the reverse.
    if (host_variable_info(reader->view, number, &info) < 0 || info.type != type) return false;
    return bind_row_variable(reader, number, buffer, width) >= 0;
}

void finish_row_binding(ViewReader* reader) {
    host_dataset_binding_finish(reader->view);
    // reader->cursor is not cleared here; close_data_set later frees it with host_cursor_free.
    host_binding_release(reader->cursor);
}

namespace {

RowReadStatus ended(int value, int* ended_by) {
    if (ended_by != nullptr) *ended_by = value;
    // Maps the ending value to a status: 0 means a row, positive means the end, negative means a
    // failure. For example, an answer of 1 gives ROW_END.
    return value == 0 ? ROW_READ : value > 0 ? ROW_END : ROW_FAILED;
}

}  // namespace

RowReadStatus read_data_set_row(ViewReader* reader, const RowStep& step, int* ended_by) {
    DataSetView* view = reader->view;
    void* row = nullptr;
    // A fetched view skips the read operation, the status report and the rows_read count.
    if ((view->flags & VIEW_FLAG_FETCHED) != 0) {
        const int answer = host_dataset_fetch(reader);
        if (answer != 0) return ended(answer, ended_by);
        row = view->fetched_row;
    } else {
        reader->request = step.request;
        reader->flags |= READER_FLAG_READING;
        const int result = view->operations->read(reader);
        view->read_status = result;
        if (result != 0 || (view->flags & VIEW_FLAG_REPORT) != 0) {
            // The host decides what a read's status means: a nonzero answer ends the
            // reading, a zero one lets the row be taken.
            const int answer = host_put_view_status(reader, result, 1);
            if (answer != 0) return ended(answer, ended_by);
        }
        // rows_read counts every read the host lets through, including one whose row then proves
        // null.
        ++view->rows_read;
        view->current_row = reader->row;
        row = view->current_row;
    }
    if (row == nullptr) {
        // A null row reports *ended_by as 0, unlike the other ends, which pass on the host's
        // answer.
        if (ended_by != nullptr) *ended_by = 0;
        return ROW_END;
    }
    if (step.before_move != nullptr) step.before_move(step.context);
    DataSetCursor* cursor = step.cursor != nullptr ? step.cursor : reader->cursor;
    // With no cursor, the view has only been positioned, and ended(0) reports ROW_READ with no
    // buffers filled.
    if (cursor == nullptr) return ended(0, ended_by);
    // The cursor's own fetch is used only when all three conditions hold: the buffered flag, a
    // source, and a nonzero buffered count. Otherwise host_dataset_next moves the values.
    if ((cursor->flags & CURSOR_FLAG_BUFFERED) != 0 && cursor->source != nullptr && cursor->source->buffered != 0) {
        cursor->buffered_30 = 0;
        cursor->buffered_28 = cursor->source->buffered;
        return ended(cursor->operations->fetch(cursor), ended_by);
    }
    return ended(host_dataset_next(cursor, 0), ended_by);
}

int append_view_row(OutputLayout* layout, ViewWriter* writer) {
    int appended = 0;
    if (layout != nullptr) {
        if ((layout->flags & LAYOUT_FLAG_BUFFERED) != 0 && layout->target != nullptr &&
            layout->target->buffered != 0) {
            layout->buffered_28 = 0;
            layout->buffered_30 = layout->target->buffered;
            layout->buffered_38 = layout->second != nullptr ? layout->second->buffered : 0;
            appended = layout->operations->append(layout);
        } else {
            appended = host_dataset_append(layout, 0);
        }
    }
    // The row is posted whatever the append answered: the view's write judges what it has.
    if (writer == nullptr || writer->view == nullptr) return appended;
    DataSetView* view = writer->view;
    if (writer->image != nullptr && view->current_row != nullptr) {
        std::memcpy(view->current_row, writer->image, view->row_image_size);
    }
    const int status = view->operations->write(writer);
    view->read_status = status;
    int posted = 0;
    if (status != 0 || (view->flags & VIEW_FLAG_REPORT) != 0) posted = host_put_view_status(writer, status, 4);
    // The append's nonzero answer takes precedence. For example, append 0 and post -3 returns -3,
    // while append 2 and post -3 returns 2.
    return appended != 0 ? appended : posted;
}

void close_data_set(ViewReader* reader) {
    // The cursor is freed before the view is closed, and each pointer is cleared, so a second call
    // does nothing.
    if (reader->cursor != nullptr) {
        host_cursor_free(reader->cursor);
        reader->cursor = nullptr;
    }
    if (reader->view != nullptr) {
        host_dataset_close(reader->view, 0);
        reader->view = nullptr;
    }
}
