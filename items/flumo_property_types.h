// Kind of a property, derived from its output postfix.
#pragma once

enum flumo_property_types {
    GLO_QUANT = 0,
    HIS = 1,
    HCS = 2,
    HOS = 3,
    HOV = 4,
    CIS = 5,
    COS = 6,
    COV = 7,
    NIS = 8,
    NOS = 9,
    NOV = 10,
    GLOV = 11,
    MAO = 12,
    UNSET = 13
};
