// The host's message catalogues: its own English text of every (catalogue, number) the
// modules use, with the inserts each message takes.
#pragma once

#include <string>
#include <vector>

namespace refhost {

// One message. `inserts` names the arguments that follow the message number, one letter
// each: S a NUL-terminated text, L a length (int) and its text, I an int, D a double.
// The text refers to insert k as &k.
struct CatalogueMessage {
    int catalogue;
    int number;
    const char* inserts;
    const char* text;
};

// The message, or null when the host has no such message.
const CatalogueMessage* find_catalogue_message(int catalogue, int number);

// Every message of every catalogue, sorted by catalogue and number.
std::vector<CatalogueMessage> catalogue_messages();

// The message's text with its inserts put in.
std::string expand_message(const CatalogueMessage& message, const std::vector<std::string>& inserts);

}  // namespace refhost
