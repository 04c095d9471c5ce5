#include "items/flumo_change_tracking.h"

flumo_revision& flumo_revision::operator=(const flumo_revision&) {
    // Taking another set's members is a change of this set.
    advance();
    return *this;
}

void flumo_revision::advance() {
    ++value;
}
