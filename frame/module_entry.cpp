// The two exports of every module and its static version records. Compiled into each
// module separately, so that every module has its own records and variables.
#include <cstring>

#include "frame/module_entry.h"

#ifndef CAL_RELEASE
#define CAL_RELEASE "1.0"
#endif
#ifndef CAL_RELEASE_ID
#define CAL_RELEASE_ID "calendar-1.0"
#endif
#ifndef CAL_BUILD_TREE
#define CAL_BUILD_TREE "calendar"
#endif
#ifndef CAL_PLATFORM
#define CAL_PLATFORM "linux-x86_64"
#endif
#ifndef CAL_BUILD_TIME
#define CAL_BUILD_TIME 0u
#endif

namespace {

constexpr const char* kNotice = "Calendar function modules";

// The build date as "Mon D YYYY": the compiler's __DATE__ pads a one-digit day with a
// second blank, which is dropped so that single blanks separate the three parts.
struct BuildDate {
    char text[12];
};
constexpr BuildDate build_date_text(const char (&date)[12]) {
    BuildDate out{};
    int n = 0;
    for (int i = 0; i < 11; ++i) {
        if (i == 4 && date[i] == ' ') continue;
        out.text[n++] = date[i];
    }
    return out;
}
constexpr BuildDate kBuildDate = build_date_text(__DATE__);
static_assert(build_date_text("Jan  5 2025").text[5] == ' ' &&
              build_date_text("Jan  5 2025").text[4] == '5');
constexpr const char kBuildDateTime[] = __DATE__ " " __TIME__;

char patch_field[] = "VEL_VERSION_HOTFIX_NUMBER=                                       ";
char description_field[] = "VERCON_IMAGE_DESCRIPTION=                                        ";
static_assert(sizeof(patch_field) == 66 && sizeof(description_field) == 66);

template <std::size_t N, std::size_t M>
constexpr void copy_text(char (&target)[N], const char (&source)[M]) {
    for (std::size_t i = 0; i < N && i + 1 < M; ++i) target[i] = source[i];
}

}  // namespace

extern "C" {

int mcn_matherr_float(void*) { return 1; }
int mcn_matherr_long(void*) { return 1; }

extern const VersionStamp mcn_version_stamp __attribute__((visibility("hidden")));
constinit const VersionStamp mcn_version_stamp = [] {
    VersionStamp stamp{};
    copy_text(stamp.image_information, "VEL_Image_Information=");
    stamp.magic = VERSION_STAMP_MAGIC;
    stamp.eight = 8;
    copy_text(stamp.short_release, CAL_RELEASE);
    copy_text(stamp.release_id, CAL_RELEASE_ID);
    copy_text(stamp.build_date, kBuildDate.text);
    stamp.module_list = &mcn_version_stamp.modules[0];
    stamp.notice = kNotice;
    copy_text(stamp.level, "001");
    stamp.modules[0] = &mcn_module_record;
    stamp.modules[1] = nullptr;
    return stamp;
}();

}

namespace {

// The build stores an opaque text here; this one is scrambled by a fixed byte rotation.
constexpr char kScrambled[] = "\x43\x62\x6d\x66\x6f\x65\x62\x73";

// The version record as it lies in memory: slot 3 holds the build time, not a pointer.
struct VersionRecordData {
    const char* head[3];
    std::uint64_t build_time;
    const char* tail[22];
};
static_assert(sizeof(VersionRecordData) == sizeof(VersionRecord));

constinit const VersionRecordData kVersionRecord = {{
    CAL_RELEASE,                    // 0 release text
    CAL_BUILD_TREE,                 // 1 build tree
    "",                             // 2
    },
    static_cast<std::uint32_t>(CAL_BUILD_TIME),  // 3 build time, 4 zero bytes
    {
    "base",                         // 4
    "CALFNC01",                     // 5 opaque identifier, 8 characters
    "fnc",                          // 6
    "CALFNC-0001-0001-01",          // 7 opaque identifier, 19 characters
    "",                             // 8
    "version",                      // 9
    "::",                           // 10
    "",                             // 11
    patch_field,                    // 12
    kScrambled,                     // 13
    description_field,              // 14
    CAL_PLATFORM,                   // 15
    kBuildDateTime,                 // 16
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
}};

}  // namespace

// Operating-system entry point: reports success and does nothing else.
extern "C" int module_entry_point(void*, unsigned, void*) { return 1; }

extern "C" __attribute__((visibility("default"))) const VersionStamp* mcn_main(HostBlock* block,
                                                                               ModuleHandle handle) {
    frame_bind_host(block, handle);
    return &mcn_version_stamp;
}

extern "C" __attribute__((visibility("default"))) int hxvercn1(void* buffer) {
    std::memcpy(buffer, &kVersionRecord, sizeof kVersionRecord);
    return 0;
}
