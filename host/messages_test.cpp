/*
 * Tests the event catalogue through the host services. They look up season names, holiday names
 * and base words by number, and check that every event text without inserts is distinct. They also
 * check that notes read their inserts and that formatted labels cut an L insert to its length.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "frame/host_services.h"
#include "host/testing/bound_host.h"
#include "host/messages.h"

namespace {

std::string text_of(int number) {
    const char* text = nullptr;
    int length = 0;
    if (host_message_pointer(MSGCAT_EVENTS, number, &text, &length) != 0) return "<none>";
    return std::string(text, static_cast<std::size_t>(length));
}

// SEMIYEAR has only 2 seasons, so 203 is absent. QTR has 4, so 405 is absent. OBS has a base word
// but no seasons, so 101 is absent. Numbers 701 and 1201 check that the day and month rows take
// their own names. The other rows check the generated word_k names.
TEST(EventCatalogue, SeasonNamesHolidaysAndBaseWords) {
    refhost::BoundHost bound;
    const std::map<int, std::string> expected = {
        {20, "EASTER"},      {24, "CHRISTMAS"},  {44, "JUNETEENTHUSPS"}, {100, "OBS"},
        {1200, "MONTH"},     {1201, "JANUARY"},  {1203, "MARCH"},    {1212, "DECEMBER"},
        {700, "DAY"},        {701, "SUNDAY"},    {707, "SATURDAY"},  {400, "QTR"},
        {401, "QTR_1"},      {404, "QTR_4"},     {5353, "WEEK_53"},  {5253, "WEEKV_53"},
        {371, "R445QTR_1"},  {1362, "R454MON_12"}, {2424, "HOUR_24"}, {6060, "MINUTE_60"},
        {3601, "SECOND_1"},  {1036, "TENDAY_36"}, {1524, "SEMIMONTH_24"}, {202, "SEMIYEAR_2"},
        {203, "<none>"},     {405, "<none>"},    {101, "<none>"},
    };
    for (const auto& [number, text] : expected) EXPECT_EQ(text_of(number), text) << number;
}

// Holiday names, labels and generated season names all share catalogue 883. This check finds any
// generated name that repeats another text. More than 400 texts are expected, because the season
// rows alone give over 400.
TEST(EventCatalogue, EveryTextWithoutInsertsDiffers) {
    std::set<std::string> seen;
    int count = 0;
    for (const refhost::CatalogueMessage& message : refhost::catalogue_messages()) {
        if (message.catalogue != MSGCAT_EVENTS || message.inserts[0] != '\0') continue;
        ++count;
        EXPECT_TRUE(seen.insert(message.text).second) << message.number << " " << message.text;
    }
    EXPECT_GT(count, 400);
}

// Message 500 takes one L insert, so (4, "XMAS and more") gives "XMAS". Message 602 takes one S
// insert, and message 3 takes none.
TEST(EventCatalogue, NotesTakeTheirInserts) {
    refhost::BoundHost bound;
    host_put_message(current_task_context(), MSGCAT_EVENTS, 500, 4, "XMAS and more");
    host_put_message(current_task_context(), MSGCAT_EVENTS, 602, "KEY");
    host_put_message(current_task_context(), MSGCAT_EVENTS, 3);
    const auto notes = bound.host.entries(refhost::EntryKind::Message);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].inserts, std::vector<std::string>{"XMAS"});
    EXPECT_EQ(notes[1].inserts, std::vector<std::string>{"KEY"});
    EXPECT_TRUE(notes[2].inserts.empty());
    char label[256];
    const int length = host_format_message(current_task_context(), label, 256, MSGCAT_EVENTS, 441,
                                           3, "ABCDEF");
    // Message 441 with (3, "ABCDEF") expands to "Event ABC", so "ABC" appears and "ABCD" does not.
    // Having no faults means all four numbers were found.
    EXPECT_NE(std::string(label, static_cast<std::size_t>(length)).find("ABC"), std::string::npos);
    EXPECT_EQ(std::string(label, static_cast<std::size_t>(length)).find("ABCD"), std::string::npos);
    EXPECT_TRUE(bound.host.faults().empty());
}

}  // namespace
