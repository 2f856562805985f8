// Message services: notes to the host's journal, and catalogue texts as labels.
#include "host/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"

namespace refhost {

namespace {

// The host's catalogues. Add a message with one row here; keep rows sorted by catalogue
// and number.
constexpr CatalogueMessage kMessages[] = {
    // 744: notes about function calls.
    {744, 14, "SSS", "NOTE: The values &2 and &3 given to &1 are not in ascending order."},
    {744, 350, "S", "NOTE: &1 has no holidays to count: the event data sets define none."},
    {744, 351, "SL",
     "NOTE: &1 has no holidays to count for the locale &2: the event data sets define none."},
    // 1023: holiday and event functions.
    {1023, 352, "SS", "NOTE: &1: the holiday or event &2 is not defined."},
    {1023, 353, "SSL", "NOTE: &1: the holiday or event &2 is not defined for the locale '&3'."},
    {1023, 354, "SS", "NOTE: &1: the event &2 cannot be evaluated."},
};

Host& host() {
    Host* current = Host::current();
    if (current == nullptr) {
        std::fprintf(stderr, "a host service was called with no current host\n");
        std::abort();
    }
    return *current;
}

constexpr std::int64_t kMaxInsertLength = 32767;

std::string text_insert(const char* text, std::int64_t length) {
    if (text == nullptr) return {};
    if (length < 0) length = static_cast<std::int64_t>(std::strlen(text));
    if (length > kMaxInsertLength) length = kMaxInsertLength;
    return std::string(text, static_cast<std::size_t>(length));
}

// Reads the inserts a message takes from the caller's argument list.
std::vector<std::string> read_inserts(const CatalogueMessage& message, va_list args) {
    std::vector<std::string> inserts;
    for (const char* kind = message.inserts; *kind != '\0'; ++kind) {
        switch (*kind) {
            case 'S':
                inserts.push_back(text_insert(va_arg(args, const char*), -1));
                break;
            case 'L': {
                const int length = va_arg(args, int);
                const char* text = va_arg(args, const char*);
                inserts.push_back(text_insert(text, length < 0 ? 0 : length));
                break;
            }
            case 'I':
                inserts.push_back(std::to_string(va_arg(args, int)));
                break;
            case 'D': {
                char buffer[32];
                std::snprintf(buffer, sizeof buffer, "%.17g", va_arg(args, double));
                inserts.push_back(buffer);
                break;
            }
            default:
                break;
        }
    }
    return inserts;
}

// A message the host does not have: journaled as a fault, so tests see the gap.
const CatalogueMessage* lookup(Host& h, int catalogue, int number) {
    const CatalogueMessage* message = find_catalogue_message(catalogue, number);
    if (message == nullptr) {
        h.record({EntryKind::Fault, catalogue, number, {},
                  "message " + std::to_string(catalogue) + "/" + std::to_string(number) +
                      " is not in the host's catalogue"});
    }
    return message;
}

int copy_out(const std::string& text, char* buffer, int capacity) {
    if (buffer == nullptr || capacity <= 0) return 0;
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(capacity));
    std::memcpy(buffer, text.data(), n);
    return static_cast<int>(n);
}

void put(EntryKind kind, int catalogue, int number, va_list args) {
    Host& h = host();
    const CatalogueMessage* message = lookup(h, catalogue, number);
    if (message == nullptr) return;
    JournalEntry entry{kind, catalogue, number, read_inserts(*message, args), {}};
    entry.text = expand_message(*message, entry.inserts);
    h.record(std::move(entry));
}

void svc_put_call_message(int catalogue, int number, ...) {
    va_list args;
    va_start(args, number);
    put(EntryKind::CallMessage, catalogue, number, args);
    va_end(args);
}

void svc_put_message(TaskContext*, int catalogue, int number, ...) {
    va_list args;
    va_start(args, number);
    put(EntryKind::Message, catalogue, number, args);
    va_end(args);
}

int svc_format_message(TaskContext*, char* buffer, int capacity, int catalogue, int number, ...) {
    Host& h = host();
    const CatalogueMessage* message = lookup(h, catalogue, number);
    if (message == nullptr) return 0;
    va_list args;
    va_start(args, number);
    const std::vector<std::string> inserts = read_inserts(*message, args);
    va_end(args);
    return copy_out(expand_message(*message, inserts), buffer, capacity);
}

int svc_message_text(char* buffer, int capacity, int catalogue, int number) {
    const CatalogueMessage* message = lookup(host(), catalogue, number);
    if (message == nullptr) return 0;
    return copy_out(message->text, buffer, capacity);
}

int svc_message_pointer(int catalogue, int number, const char** text, int* length) {
    const CatalogueMessage* message = lookup(host(), catalogue, number);
    if (message == nullptr) {
        if (text != nullptr) *text = nullptr;
        if (length != nullptr) *length = 0;
        return -1;
    }
    if (text != nullptr) *text = message->text;
    if (length != nullptr) *length = static_cast<int>(std::strlen(message->text));
    return 0;
}

}  // namespace

const CatalogueMessage* find_catalogue_message(int catalogue, int number) {
    for (const CatalogueMessage& message : kMessages) {
        if (message.catalogue == catalogue && message.number == number) return &message;
    }
    return nullptr;
}

std::string expand_message(const CatalogueMessage& message, const std::vector<std::string>& inserts) {
    std::string out;
    for (const char* p = message.text; *p != '\0'; ++p) {
        if (p[0] == '&' && p[1] >= '1' && p[1] <= '9') {
            const std::size_t k = static_cast<std::size_t>(p[1] - '1');
            if (k < inserts.size()) out += inserts[k];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

void install_message_services(ServiceTable& table) {
    HOST_INSTALL(table, host_put_call_message, svc_put_call_message);
    HOST_INSTALL(table, host_put_message, svc_put_message);
    HOST_INSTALL(table, host_format_message, svc_format_message);
    HOST_INSTALL(table, host_message_text, svc_message_text);
    HOST_INSTALL(table, host_message_pointer, svc_message_pointer);
}

}  // namespace refhost
