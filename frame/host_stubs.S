// One trampoline per host service. Each marks its group in the host's usage flags and
// jumps to the host function with every argument register untouched (rax included, which
// carries the vector-register count of a variadic call). Only r10 and r11 are used.
// The symbols are hidden: every module carries its own copy.

#define HOST_SERVICE(group, slot, name, ret, params) \
    .globl name; .hidden name; .type name, @function; .p2align 4; name: \
    movq mcn_host_block(%rip), %r11; \
    movq 8(%r11), %r10; \
    movb $1, (group)(%r10); \
    movq (%r11), %r11; \
    movq ((group) * 8)(%r11), %r11; \
    jmp *((slot) * 8)(%r11); \
    .size name, .-name;

    .text
#include "host_services.def"

    .section .note.GNU-stack,"",@progbits
