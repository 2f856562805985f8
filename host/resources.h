// The kinds of resource the host hands out, each of which lists what of it is live.
//
// Every service area that hands out something a module must give back (blocks, pools,
// journals, option texts, open data sets, slots ...) registers one ResourceKind with the
// host (Host::add_resource_kind). The host's leak report (Host::leaks) and the view of the
// allocation-failure sweep (Host::live_resources) are both made from the registered kinds,
// so that a new kind is seen by both as soon as it registers.
#pragma once

#include <compare>
#include <string>
#include <vector>

namespace refhost {

// One live resource, or one count of them, with its identity.
struct LiveResource {
    std::string owner;           // "scratch allocator", "environment" ...
    std::string what;            // one block or one count, with its identity
    bool task_lifetime = false;  // may outlive a call (registration records ...)
    auto operator<=>(const LiveResource&) const = default;
};

class ResourceKind {
public:
    virtual ~ResourceKind() = default;
    // Appends everything of this kind that is live now.
    virtual void list_live(std::vector<LiveResource>& out) const = 0;
    // Appends one line for each resource of this kind that a call must not leave behind
    // and did ("data set WORK.X left open"). Kinds that the loader checks in its own way
    // (pools) or that may serve the whole task list nothing.
    virtual void list_leaks(std::vector<std::string>& /*out*/) const {}
};

}  // namespace refhost
