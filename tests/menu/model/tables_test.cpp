/*
 * Checks the static tables behind the menu model: item descriptors, captions, text entries, and
 * the plain and named list tables. The tests pin down end records, counts per kind, which table a
 * descriptor's word field indexes, and the exact fields of selected items. They also check caption
 * texts, buffer sharing among text entries, and the order, sizes and rule-built rows of each list.
 * A list is a run of consecutive rows with one list number, and each list table ends with a single
 * row in list 86 with key 0 and text "NOTFOUND".
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "menu/model/menu_model.h"

namespace lxa::menu {
namespace {

// Compares every descriptor field, so a nonzero value in any field fails the check.
bool AllZero(const ItemDescriptor& d) {
  return d.kind == 0 && d.word == 0 && d.mask == 0 && d.operand == 0 && d.flags == 0 &&
         d.list == 0 && d.rangeKind == 0;
}

TEST(ItemTable, EndRecordsAndKindCounts) {
  // Item 652 is an end record with all fields zero.
  EXPECT_TRUE(AllZero(kItemDescriptors[652]));
  // Item 0 differs from an all-zero record only in its kind, kNotAnItem.
  ItemDescriptor first = kItemDescriptors[0];
  EXPECT_EQ(first.kind, kind::kNotAnItem);
  first.kind = 0;
  EXPECT_TRUE(AllZero(first));

  std::map<int, int> counts;
  // The counts cover every descriptor, including item 0 and the all-zero end record.
  for (const auto& d : kItemDescriptors) ++counts[d.kind];
  const std::map<int, int> expected = {
      {0, 76},  {1, 2},   {2, 10},  {3, 1},   {5, 3},   {6, 85},   {7, 3},  {8, 2},  {9, 2},
      {10, 2},  {14, 4},  {16, 8},  {18, 3},  {19, 96}, {20, 14},  {23, 1}, {25, 1}, {36, 8},
      {38, 3},  {39, 2},  {44, 11}, {45, 25}, {46, 60}, {47, 118}, {48, 1}, {53, 2}, {56, 1},
      {57, 2},  {61, 1},  {62, 1},  {71, 1},  {72, 1},  {73, 1},   {74, 1}, {75, 1}, {76, 1},
      {77, 1},  {79, 1},  {80, 1},  {81, 1},  {82, 1},  {84, 2},   {85, 3}, {87, 2}, {88, 57},
      {89, 3},  {90, 1},  {91, 4},  {92, 4},  {94, 1},  {96, 8},   {97, 1}, {98, 1}, {99, 2},
      {101, 2}, {102, 2}, {103, 1}};
  EXPECT_EQ(counts, expected);
}

// The kind decides what the word field indexes. Kinds 8, 45 and 71 point to 575 to 626, past the
// store, which makes them inert. Kinds 88, 89, 90 and 92 index text entries, and every other kind
// indexes a store word.
TEST(ItemTable, WordFieldsNameWordsTextEntriesOrNothing) {
  for (int i = 0; i < kItemCount; ++i) {
    const ItemDescriptor& d = kItemDescriptors[i];
    SCOPED_TRACE("item " + std::to_string(i));
    if (d.kind == 8 || d.kind == 45 || d.kind == 71) {
      EXPECT_GE(d.word, 575);
      EXPECT_LE(d.word, 626);
    } else if (d.kind == 88 || d.kind == 89 || d.kind == 90 || d.kind == 92) {
      EXPECT_LT(d.word, kTextEntryCount);
    } else {
      EXPECT_LT(d.word, kParameterWordCount);
    }
    EXPECT_LE(d.rangeKind, kMaxRangeKind);
  }
  // The access-code items show entries 18 and 67 to 69.
  std::vector<int> codes;
  for (const auto& d : kItemDescriptors)
    if (d.kind == 92) codes.push_back(d.word);
  EXPECT_EQ(codes, (std::vector<int>{18, 67, 68, 69}));
}

TEST(ItemTable, TheItemsTheSimulatorShows) {
  struct Shown {
    int item;
    ItemDescriptor d;
  };
  // {kind, word, mask, operand, flags, list, range kind}
  const Shown shown[] = {
      {1, {20, 35, 0x00FF, 0, 0xC1, 14, 0}},    {20, {6, 54, 0, 0, 0x02, 0, 1}},
      {21, {6, 55, 0, 0, 0x02, 0, 1}},          {22, {6, 57, 0, 0, 0x02, 0, 1}},
      {23, {6, 56, 0, 0, 0x02, 0, 1}},          {24, {47, 36, 0x0800, 0, 0, 47, 0}},
      {27, {47, 36, 0x1000, 0, 0, 47, 0}},      {28, {47, 36, 0x0100, 0, 0, 47, 0}},
      {29, {47, 36, 0x0200, 0, 0, 47, 0}},      {30, {47, 36, 0x0400, 0, 0, 47, 0}},
      {32, {6, 77, 0, 0, 0x03, 0, 14}},         {33, {20, 58, 0x007F, 0, 0, 11, 0}},
      {34, {19, 58, 0x0F80, 0, 0, 10, 0}},      {35, {6, 59, 0, 0, 0x02, 0, 1}},
      {37, {6, 61, 0, 0, 0x02, 0, 1}},          {38, {6, 62, 0, 0, 0x02, 0, 1}},
      {43, {6, 67, 0, 0, 0x02, 0, 1}},          {45, {20, 58, 0xF000, 0, 0x08, 77, 0}},
      {70, {19, 72, 0x000F, 0, 0, 17, 0}},      {119, {19, 68, 0x000F, 0, 0, 51, 0}},
      {127, {2, 69, 0x00FF, 0, 0x02, 0, 25}},   {128, {2, 69, 0xFF00, 0, 0x02, 0, 25}},
      {129, {6, 26, 0, 0, 0x02, 0, 26}},        {130, {6, 27, 0, 0, 0x02, 0, 27}},
      {131, {2, 70, 0x00FF, 0, 0x02, 0, 5}},    {132, {2, 71, 0x00FF, 0, 0x02, 0, 5}},
      {133, {2, 70, 0xFF00, 0, 0x02, 0, 5}},    {134, {2, 71, 0xFF00, 0, 0x02, 0, 5}},
      {163, {19, 53, 0xF000, 0, 0x09, 63, 0}},  {164, {46, 53, 0xF000, 0x2000, 0, 0, 0}},
      {165, {46, 53, 0xF000, 0x0000, 0, 0, 0}}, {166, {46, 53, 0xF000, 0x1000, 0, 0, 0}},
      {172, {46, 53, 0xF000, 0x3000, 0, 0, 0}}, {277, {99, 403, 0, 0, 0x01, 0, 0}},
      {599, {103, 379, 0x0800, 0, 0x01, 0, 0}}, {615, {44, 165, 0, 0, 0x01, 0, 10}},
      {623, {44, 173, 0, 0, 0x01, 0, 10}},      {624, {44, 174, 0, 0, 0x01, 0, 10}},
      {625, {44, 175, 0, 0, 0x01, 0, 10}},
  };
  // Comparing field by field makes a failure name the field that differs.
  for (const Shown& s : shown) {
    const ItemDescriptor& d = kItemDescriptors[s.item];
    SCOPED_TRACE("item " + std::to_string(s.item));
    EXPECT_EQ(d.kind, s.d.kind);
    EXPECT_EQ(d.word, s.d.word);
    EXPECT_EQ(d.mask, s.d.mask);
    EXPECT_EQ(d.operand, s.d.operand);
    EXPECT_EQ(d.flags, s.d.flags);
    EXPECT_EQ(d.list, s.d.list);
    EXPECT_EQ(d.rangeKind, s.d.rangeKind);
  }
}

// Every caption index has a text, so CaptionText never meets a null inside the table.
TEST(CaptionTable, TextsAsTheMenuShowsThem) {
  for (int i = 0; i < kCaptionCount; ++i) ASSERT_NE(kCaptions[i], nullptr) << "caption " << i;
  // A string is split after a hex escape whenever the next letter is a hex digit, because "\xE9e"
  // would otherwise be read as one escape.
  const std::pair<int, const char*> captions[] = {
      {0, ""},
      {1,
       "Eingang\tInput\tEntr\xE9"
       "e\tEntrada"},
      {23, "S\xE4ttigung\tSaturation\tSaturation\tSaturaci\xF3n"},
      {33, "Farbe \xB0K\tColor \xB0K\tCouleur \xB0K\tColor \xB0K"},
      {36, "\xB0K Gr\xFCn\t\xB0K Green\t\xB0K Vert\t\xB0K Verde"},
      {40, "Blau Gain\tBlue Gain\tBleu Gain\tAzul Gain"},
      {127, "Faktor Zoom 1\t\t\t"},
      {163, "Sprache\tLanguage\tLangue\tLengua"},
      {277, "Letzte Kalibrierung\tDate\tDernier\tLa Fecha"},
      {599, ""},
      {624, ""},
      {625, "\xB0K x"},
      {652, "Farbe Gain/Bias"},
      {653, "Rot"},
      {687, "DVI1 Loop  DVI2 Loop"},
      {691, "GPIO     Item         LED        Param"},
      {700, "LEDs  OSDPAD   IR & Bedienung"},
      {711,
       "\xDC"
       "berschrift Anmeldung"},
      {742, "100-120cd/m2 in Betrieb sein."},
      {743, ""},
      {744, "Einstellungen"},
      {746, ""},
  };
  for (const auto& [number, text] : captions) EXPECT_STREQ(CaptionText(number), text) << number;
  // FirstLanguageField keeps the text up to the first tab, so the empty trailing fields of caption
  // 127 drop away.
  EXPECT_EQ(FirstLanguageField(CaptionText(20)), "Helligkeit");
  EXPECT_EQ(FirstLanguageField(CaptionText(127)), "Faktor Zoom 1");
  // Indices outside the table give "".
  EXPECT_STREQ(CaptionText(-1), "");
  EXPECT_STREQ(CaptionText(kCaptionCount), "");
}

// The end record sits at index kTextEntryCount. Each real entry's capacity stays below
// kTextBufferSize, which leaves room for the terminator.
TEST(TextEntryTable, SharedBuffersAndEndRecord) {
  EXPECT_EQ(kTextEntries[kTextEntryCount].buffer, kNoTextBuffer);
  for (int e = 0; e < kTextEntryCount; ++e) {
    SCOPED_TRACE("entry " + std::to_string(e));
    EXPECT_LT(kTextEntries[e].buffer, kTextEntryCount);
    EXPECT_LT(kTextEntries[e].capacity, kTextBufferSize);
    ASSERT_NE(kTextEntries[e].source, nullptr);
  }
  // Entries 67 to 69 reuse the buffer and source of the entry 48 places earlier but copy only 6
  // characters.
  for (int e = 67; e <= 69; ++e) {
    EXPECT_EQ(kTextEntries[e].buffer, kTextEntries[e - 48].buffer);
    EXPECT_STREQ(kTextEntries[e].source, kTextEntries[e - 48].source);
    EXPECT_EQ(kTextEntries[e].capacity, 6);
  }
}

// List numbers in table order, each list once, with its number of rows.
template <class Row>
std::vector<std::pair<int, int>> ListsOf(const Row* rows, std::size_t count) {
  // Only consecutive rows are merged into one list. A list number that reappears later adds a
  // second pair, so the expected vectors prove that each list forms one contiguous run.
  std::vector<std::pair<int, int>> lists;
  for (std::size_t i = 0; i < count; ++i) {
    // Bit 7 is masked off, the same way FindListRow treats it.
    const int list = rows[i].list & 0x7F;
    if (lists.empty() || lists.back().first != list) lists.push_back({list, 0});
    ++lists.back().second;
  }
  return lists;
}

TEST(ListTables, ListsInOrderWithTheirRowsAndEndRow) {
  // Lists are not sorted by number: list 40 comes after 65. Lists 11, 14, 20, 68, 77 and 78 to 81
  // appear only in the named table.
  const std::vector<std::pair<int, int>> plain = {
      {10, 27}, {12, 4}, {13, 7},  {14, 22}, {15, 50}, {16, 7},  {17, 7},  {18, 5},  {19, 5},
      {21, 2},  {26, 7}, {27, 3},  {28, 4},  {29, 4},  {30, 65}, {31, 67}, {32, 20}, {33, 19},
      {34, 4},  {35, 2}, {36, 6},  {37, 2},  {38, 4},  {39, 3},  {41, 8},  {42, 3},  {43, 5},
      {44, 2},  {45, 2}, {46, 2},  {47, 2},  {48, 2},  {49, 10}, {50, 3},  {51, 7},  {52, 4},
      {53, 4},  {54, 2}, {55, 2},  {56, 10}, {57, 4},  {58, 4},  {59, 4},  {60, 9},  {61, 4},
      {62, 4},  {63, 4}, {64, 13}, {65, 4},  {40, 2},  {66, 3},  {67, 3},  {69, 7},  {70, 3},
      {71, 3},  {72, 3}, {73, 8},  {74, 6},  {75, 3},  {76, 21}, {82, 3},  {83, 4},  {84, 3},
      {85, 11}, {86, 1}};
  EXPECT_EQ(ListsOf(kPlainListRows.data(), kPlainListRows.size()), plain);
  const std::vector<std::pair<int, int>> named = {{14, 20}, {79, 4},  {80, 4},  {81, 21}, {78, 21},
                                                  {20, 8},  {77, 10}, {11, 73}, {68, 15}, {86, 1}};
  EXPECT_EQ(ListsOf(kNamedListRows.data(), kNamedListRows.size()), named);

  // Both tables end in the same kind of end row, with key 0 and text "NOTFOUND".
  EXPECT_EQ(kPlainListRows.back().key, 0);
  EXPECT_STREQ(kPlainListRows.back().text, "NOTFOUND");
  EXPECT_EQ(kNamedListRows.back().key, 0);
  EXPECT_STREQ(kNamedListRows.back().text, "NOTFOUND");
  // No row sets bit 7, even though the lookup would ignore it.
  for (const auto& r : kPlainListRows) EXPECT_EQ(r.list & 0x80, 0);
  for (const auto& r : kNamedListRows) EXPECT_EQ(r.list & 0x80, 0);
}

// Each offset is counted from the list's first row. In list 30, keys equal offsets until offset 49
// takes key 128. After that, each key is one less than its offset (offset 50 has key 49, offset 60
// has key 59).
TEST(ListTables, RowsBuiltFromRules) {
  // Spot checks of the lists written by rule: first, turning and last rows.
  const std::tuple<int, int, int, const char*> plain[] = {
      {10, 2, 2, "1.0"},
      {10, 15, 15, "2.3"},
      {10, 17, 17, "2.4"},
      {10, 26, 26, "3.3"},
      {30, 1, 1, "GPI01 L"},
      {30, 48, 48, "GPI24 H"},
      {30, 49, 128, "JOG1WHL"},
      {30, 50, 49, "JOG1 L"},
      {30, 60, 59, "JOG6 L"},
      {30, 64, 68, "OSD DWN"},
      {31, 1, 7, "LED1 *\tLED1 *\tDEL1 *\tDEL1 *"},
      {31, 64, 70, "LED32 o\tLED32 o\tDEL32 o\tDEL32 o"},
      {31, 66, 72, "- (dec)"},
      {32, 4, 1, "GPI01 L"},
      {32, 19, 16, "GPI08 H"},
      {33, 16, 22, "LED8 o\tLED8 o\tDEL8 o\tDEL8 o"},
      {76, 0, 0, "nur VGA 1\tonly VGA 1\tseul VGA 1\tsolo VGA 1"},
      {76, 9, 16, "nur DVI3\tonly DVI3\tseul DVI3\tsolo DVI3"},
      {76, 18, 12, "nur HD4\tonly HD4\tseul HD4\tsolo HD4"},
      {85, 0, 0, "      "},
      {85, 1, 1, ".     "},
      {85, 7, 7, "    . "},
      {85, 10, 10, " .    "},
      {65, 1, 1, " 4:3 "},
      {56, 4, 10, "Jog+PWRL \t\tRot.+Int.\tGir+PWR"},
      {15, 25, 103,
       "X-Offset\tX-Offset\tD\xE9"
       "calage X"},
      {15, 49, 1004, "Login OSD"},
  };
  for (const auto& [list, offset, key, text] : plain) {
    SCOPED_TRACE("list " + std::to_string(list) + " row " + std::to_string(offset));
    // The row is found from the list's start plus the offset, so it relies on the list forming one
    // contiguous run.
    const ListRow& row = kPlainListRows[FindListRow(kPlainListRows, list) + offset];
    EXPECT_EQ(row.list, list);
    EXPECT_EQ(row.key, key);
    EXPECT_STREQ(row.text, text);
  }
  // Fields are list, offset, key, code, textEntry and text. Row 19 of list 14 holds "TBG" yet
  // shows "Testbild", which is the buffer of entry 48.
  const std::tuple<int, int, int, int, int, const char*> named[] = {
      {14, 19, 13, 13, 48, "TBG"},
      {81, 0, 14, 0, 0, "--"},
      {81, 20, 13, 13, 48, ""},
      {78, 2, 2, 6, 37, "FBAS 1\tCCVS 1\tVid\x82o 1\tFBAS 1"},
      {78, 20, 15, 0, 0, "Letzter\tLast\tDernier\t\xFAltimo"},
      {20, 7, 7, 0, 66, "User 8\tUser 8\tUser 8\tUsuario 8"},
      {11, 10, 10, 0, 0, "2400 \xB0K"},
      {11, 26, 26, 0, 0, "5500 \xB0K"},
      {11, 36, 36, 0, 0, "6504 \xB0K"},
      {11, 58, 58, 0, 0, "9300 \xB0K"},
      {11, 71, 71, 0, 0, "11800 \xB0K"},
      {68, 4, 14, 0, 0, "1080I50"},
  };
  for (const auto& [list, offset, key, code, entry, text] : named) {
    SCOPED_TRACE("named list " + std::to_string(list) + " row " + std::to_string(offset));
    // The same start-plus-offset lookup is applied to the named table.
    const NamedListRow& row = kNamedListRows[FindListRow(kNamedListRows, list) + offset];
    EXPECT_EQ(row.list, list);
    EXPECT_EQ(row.key, key);
    EXPECT_EQ(row.code, code);
    EXPECT_EQ(row.textEntry, entry);
    EXPECT_STREQ(row.text, text);
  }
}

}  // namespace
}  // namespace lxa::menu
