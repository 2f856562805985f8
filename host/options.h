// The host's options (options.cpp): what the host's user set, and the texts handed out.
//
// Options by name (EVENTDS, INTERVALDS ...) are a map set by the host's user; names match
// without regard to the case of ASCII letters, and "_HXECINTC_" is the host's own, never
// taken from the map. The two-digit-year cutoff is one setting, served both as option
// number 4443 and as the named option HX_NAME_YEARCUTOFF; unset, both answer absent.
//
// Handed out:
//   - option texts (host_get_option_text): the task holds each one, a NUL-terminated copy
//     of the value, until host_context_free gives it back; one still held after a call is
//     a leak. A value longer than the caller asks for is not handed out, with a host note
//     giving its length;
//   - option copies (host_get_option_value): a fresh writable copy per request, which
//     the caller may change in place; they live until release_copies, which the runtime
//     calls after each call. An INTERVALDS value of more entries than the 20 the modules
//     look up by name gets a host note naming the entries beyond them.
// The data sets that EVENTDS and INTERVALDS name by a name no data set can have (which the
// modules refuse before they ask the host) get a host note each when the option is handed
// out. Every host note is written once per call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/resources.h"

namespace refhost {

class OptionStore final : public ResourceKind {
public:
    // Options set by the host's user, by name.
    std::map<std::string, std::string>& values() { return values_; }
    const std::map<std::string, std::string>& values() const { return values_; }
    std::optional<int>& year_cutoff() { return year_cutoff_; }

    // Holds a NUL-terminated copy of `value` for the task under the option's name.
    char* hold_text(const std::string& name, const std::string& value);
    // Gives a held text back: false when the task does not hold the block.
    bool release_text(void* block);
    std::int64_t outstanding_texts() const { return static_cast<std::int64_t>(texts_.size()); }

    // A fresh writable copy of `value`, kept until release_copies.
    char* copy(const std::string& value);
    void release_copies() { copies_.clear(); }

    void list_live(std::vector<LiveResource>& out) const override;
    void list_leaks(std::vector<std::string>& out) const override;

private:
    std::map<std::string, std::string> values_;
    std::optional<int> year_cutoff_;
    struct HeldText {
        std::string name;
        std::unique_ptr<char[]> text;
        std::size_t size;
    };
    std::map<void*, HeldText> texts_;
    std::vector<std::unique_ptr<char[]>> copies_;
};

}  // namespace refhost
