// One message that a computation reported for an item.
#pragma once

#include <string>

struct flumo_message {
    std::string text;
    char type = ' ';   // message type letter
    float time = 0.0f; // the time the message belongs to
};
