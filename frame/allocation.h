// What a module does when the host could not give it memory. Three forms are in use;
// each reports to the host and leaves the missing block untouched.
#pragma once

#include <cstdint>

// Event-engine form, called right after taking a block: asks the host for the size of
// its last failed allocation; when there was one, reports that size (plus `added_size`,
// for the sites that add their own request), raises the larger of `status` and
// ERR_OUT_OF_MEMORY with `severity`, and returns true: the caller gives up.
bool event_allocation_failed(int status = 0, int severity = 0, std::int64_t added_size = 0);

// Interval-callback form: when `block` is null, reports the host's failed size (when it
// has one), raises ERR_OUT_OF_MEMORY with severity 9 and returns true.
bool interval_allocation_failed(const void* block);

// Registration form: raises ERR_OUT_OF_MEMORY with severity 0.
void raise_registration_out_of_memory();
