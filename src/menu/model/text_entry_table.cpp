// The text entries: the monitor's editable texts (headings, input and user names, codes), each
// with its buffer, capacity and multi-language default. Texts are Windows-1252. Entries 67 to 69
// share the buffers of 19 to 21. Entries 14, 15, 18, 32, 33 and 34 are preserved by a default
// load (FillTextBuffers).

#include "menu/model/menu_model.h"

namespace lxa::menu {

// {buffer, capacity, default}
// clang-format off
const std::array<TextEntry, kTextEntryCount + 1> kTextEntries = {{
    /*  0 */ {0, 39, "LXA1.0 Start"},
    /*  1 */ {1, 39, "LXA1.0 Professional LCD Monitor"},
    /*  2 */ {2, 39, "LXA1.0 Professional LCD Monitor"},
    /*  3 */ {3, 39, "LXA1.0 Service & Advanced"},
    /*  4 */ {4, 39, "LXA1.0 Service & Advanced"},
    /*  5 */ {5, 39, "LXA1.0 Service & Advanced"},
    /*  6 */ {6, 39, "LXA1.0 BIOS - System Setup"},
    /*  7 */ {7, 39, "LXA1.0 BIOS - System Setup"},
    /*  8 */ {8, 39, "LXA1.0 BIOS - GPIO Setup"},
    /*  9 */ {9, 39, "LXA1.0 BIOS - DDC Setup"},
    /* 10 */ {10, 39, "Muster Displaytechnik GmbH"},                // maker
    /* 11 */ {11, 39, "Musterstra\xDF" "e 1, 12345 Musterstadt"},  // maker's address
    /* 12 */ {12, 39, "For Service and Support call:"},
    /* 13 */ {13, 39, "+49 (0)123 456789-0"},                       // service telephone
    /* 14 */ {14, 39, "AUO M170EG01 19 1280x1024"},                 // panel type; preserved
    /* 15 */ {15, 39, "PS-120-24"},                                 // power supply; preserved
    /* 16 */ {16, 39, "LXA"},
    /* 17 */ {17, 18, "ADMIN"},
    /* 18 */ {18, 6, "100000"},                                     // first access code; preserved
    /* 19 */ {19, 6, "200000"},
    /* 20 */ {20, 6, "300000"},
    /* 21 */ {21, 6, "400000"},
    /* 22 */ {22, 18, "UMDNAME"},
    /* 23 */ {23, 18, ""},
    /* 24 */ {24, 3, "DOD"},
    /* 25 */ {25, 3, "LXA"},
    /* 26 */ {26, 13, ""},
    /* 27 */ {27, 13, "LXA1.0"},
    /* 28 */ {28, 13, "Muster LXA1.0"},
    /* 29 */ {29, 5, "KV"},
    /* 30 */ {30, 17, "LXA1.0"},
    /* 31 */ {31, 16, "UMD STA-TIC TEXT"},
    /* 32 */ {32, 4, "1000"},  // UDP port; preserved
    /* 33 */ {33, 4, "0000"},  // screen number; preserved
    /* 34 */ {34, 4, "0000"},  // display number; preserved
    // input names
    /* 35 */ {35, 15, "VGA 1\tVGA 1\tVGA 1\tVGA 1"},
    /* 36 */ {36, 15, "VGA 2\tVGA 2\tVGA 2\tVGA 2"},
    /* 37 */ {37, 15, "Video 1\tVideo 1\tVid\xE9o 1\tVideo 1"},
    /* 38 */ {38, 15, "Video 2\tVideo 2\tVid\xE9o 2\tVideo 2"},
    /* 39 */ {39, 15, "Video 3\tVideo 3\tVid\xE9o 3\tVideo 3"},
    /* 40 */ {40, 15, "Y/C"},
    /* 41 */ {41, 15, "YCrCb"},
    /* 42 */ {42, 15, "DVI 1"},
    /* 43 */ {43, 15, "DVI 2"},
    /* 44 */ {44, 15, "HDSDI 1"},
    /* 45 */ {45, 15, "HDSDI 2"},
    /* 46 */ {46, 15, "HDSDI 3"},
    /* 47 */ {47, 15, "HDSDI 4"},
    /* 48 */ {48, 15, "Testbild\tTestimage\tImage de Test\tPrueba Imagen"},
    /* 49 */ {49, 1, ""},
    /* 50 */ {50, 1, ""},
    /* 51 */ {51, 15, "DVI 3"},
    /* 52 */ {52, 15, "DVI 4"},
    /* 53 */ {53, 15, "DVI 5"},
    /* 54 */ {54, 15, "DVI 6"},
    /* 55 */ {55, 15, "DVI 7"},
    /* 56 */ {56, 15, "DVI 8"},
    // user gamut, user white point, user names
    /* 57 */ {57, 13, "MyGamut"},
    /* 58 */ {58, 5, "My xy"},
    /* 59 */ {59, 30, "User1"},
    /* 60 */ {60, 30, "User2"},
    /* 61 */ {61, 30, "User3"},
    /* 62 */ {62, 30, "User4"},
    /* 63 */ {63, 30, "User5"},
    /* 64 */ {64, 30, "User6"},
    /* 65 */ {65, 30, "User7"},
    /* 66 */ {66, 30, "User8"},
    // the access codes of entries 19 to 21 again, in the same buffers
    /* 67 */ {19, 6, "200000"},
    /* 68 */ {20, 6, "300000"},
    /* 69 */ {21, 6, "400000"},
    /* 70 */ {70, 39, "LXA1.0"},
    /* 71 */ {71, 18, ""},
    // end of the table
    {kNoTextBuffer, 0, nullptr},
}};
// clang-format on

}  // namespace lxa::menu
