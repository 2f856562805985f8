// Helpers of the files that serve host services: the host being served, the faults it
// journals, the failure switches and the upper-casing of names. A service is only ever
// called from a module's call, so it reaches its host through Host::serving.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "host/host.h"

namespace refhost {

// The host whose module called the service being served.
inline Host& host() { return Host::serving(); }

// Journals a misuse the host caught (a wrong free, a closed handle ...).
inline void fault(Host& served, std::string text) {
    served.record({EntryKind::Fault, 0, 0, {}, std::move(text)});
}
inline void fault(std::string text) { fault(host(), std::move(text)); }

// Whether the named service or operation is switched to fail (Host::fail_service).
// The quick test first spares building the name's string on every call.
inline bool failing(const char* name) {
    const Host& served = host();
    return served.any_service_fails() && served.service_fails(name);
}

// The same, with the status the failure answers in *status: the switch's own when it is
// negative, else `failure`, the service's usual failure status.
inline bool failing(const char* name, int failure, int* status) {
    int switched = failure;
    const Host& served = host();
    if (!served.any_service_fails() || !served.service_fails(name, &switched)) return false;
    *status = switched < 0 ? switched : failure;
    return true;
}

// ASCII letters upper-cased, everything else kept: names match without regard to case.
inline char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

// The same for `units` UTF-16 units (empty for a null text or no units).
inline std::u16string upper(const char16_t* text, int units) {
    if (text == nullptr || units <= 0) return {};
    std::u16string out(text, static_cast<std::size_t>(units));
    for (char16_t& c : out) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return out;
}

}  // namespace refhost
