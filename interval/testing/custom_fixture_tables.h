// Small custom-interval tables shared by the period-engine tests of both text editions:
// open last rows, gaps, seasons, missing bounds. Each is a work data set that INTERVALDS
// names as its own interval.
#pragma once

#include <string>

struct CustomFixtureTable {
    const char* name;
    const char* csv;
};

inline constexpr CustomFixtureTable kCustomFixtureTables[] = {
    {"OPEN3", "BEGIN,SEASON\n1,1\n11,2\n21,3\n"},  // no END
    {"GAPS", "BEGIN,END\n1,5\n11,15\n21,25\n"},    // END with gaps
    {"FIVE", "BEGIN,END,SEASON\n1,10,1\n11,20,2\n21,30,3\n31,40,4\n41,50,5\n"},
    {"TENROWS", "BEGIN\n1\n11\n21\n31\n41\n51\n61\n71\n81\n91\n"},
    {"FOUR", "BEGIN\n1\n11\n21\n31\n"},
    {"SEASONS", "BEGIN,SEASON\n1,1\n2,2\n3,3\n4,1\n5,2\n6,3\n7,4\n"},
    {"NOBEGIN", "BEGIN,END\n.,5\n.,15\n"},
    {"BLANK", "BEGIN\n.\n.\n.\n"},
    {"HOLES", "BEGIN,END,SEASON\n.,5,1\n11,.,2\n21,25,3\n31,35,4\n"},
};

// Stores every shared table in `store` and answers their INTERVALDS entries ("OPEN3=OPEN3 ...").
template <class DataSets>
std::string put_custom_fixture_tables(DataSets& store) {
    std::string entries;
    for (const CustomFixtureTable& table : kCustomFixtureTables) {
        store.put_work_member(table.name, table.csv);
        if (!entries.empty()) entries += ' ';
        entries.append(table.name).append("=").append(table.name);
    }
    return entries;
}
