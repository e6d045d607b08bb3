/*
 * Tests the lookup of display texts in the plain and named list tables. A list number and a key
 * give a row text. When the key is missing, the list's last row is used. When the list is missing,
 * the result is the table's end row "NOTFOUND". NamedListText searches the named rows, and some of
 * those rows show a text buffer from the store instead of the row's own text. The row helpers
 * return a list's rows in table order, and FindListRow returns the index where a list starts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "menu/model/menu_model.h"

namespace lxa::menu {
namespace {

class MenuLists : public ::testing::Test {
 protected:
  // The named texts checked below come from the text buffers that these defaults fill.
  void SetUp() override { LoadParameterDefaults(store); }
  ParameterStore store;
};

TEST_F(MenuLists, PlainListTexts) {
  // Keys are compared as whole ints. That is why 0x10002 matches nothing and falls to the last row
  // instead of being cut to key 2, and why keys like 4099 can exist. A query of 10 + 128 is not
  // masked down to list 10.
  const std::tuple<int, int, const char*> cases[] = {
      {10, 16, "2.35"},
      {10, 27, "3.3"},  // no such key: the last row
      {10, 0, "Nativ\tNative\tNative\tNativo"},
      {17, 2, "Auto"},
      {17, 6, "User\tUser\tUsager\tUsador"},
      {17, -1, "User\tUser\tUsager\tUsador"},  // a negative value matches no key
      {17, 0x10002, "User\tUser\tUsager\tUsador"},
      {12, 1, "Unkalibriert\tuncalibrated\tnon calibr\xE9\tsin calibrar"},
      {14, 0, ""},
      {14, 21, ""},
      {14, 99, ""},
      {51, 6, "1:1"},
      {63, 3, "Espa\xF1ol"},
      {15, 4099, "ShortCut M"},
      {85, 11, " .    "},  // the last list before the end row
      {9, 0, "NOTFOUND"},
      {0, 0, "NOTFOUND"},
      {127, 0, "NOTFOUND"},
      {-3, 0, "NOTFOUND"},
      {10 + 128, 16, "NOTFOUND"},
      {86, 0, "NOTFOUND"},  // the end row's own list ends at the end row
      {86, 5, "NOTFOUND"},
  };
  for (const auto& [list, key, text] : cases)
    EXPECT_STREQ(ListText(list, key), text) << "list " << list << " key " << key;
}

TEST_F(MenuLists, NamedListTextsShowTheEditableNames) {
  // The pointer itself equals the store's buffer, so the shown text follows any edit. In these
  // cases, rows with a nonzero textEntry show that entry's buffer, and rows with entry 0 show
  // their own text.
  EXPECT_EQ(NamedListText(store, 14, 13), store.TextOfEntry(48));
  EXPECT_STREQ(NamedListText(store, 14, 13), "Testbild");
  EXPECT_STREQ(NamedListText(store, 14, 0), "VGA 1");
  EXPECT_STREQ(NamedListText(store, 77, 9), "MyGamut");
  EXPECT_STREQ(NamedListText(store, 77, 8), "NTSC");
  // Key 42 is not in list 77, so the list's last row answers.
  EXPECT_STREQ(NamedListText(store, 77, 42), "MyGamut");  // the last row
  EXPECT_STREQ(NamedListText(store, 11, 36), "6504 \xB0K");
  EXPECT_STREQ(NamedListText(store, 11, 72), "My xy");
  EXPECT_STREQ(NamedListText(store, 81, 14), "--");
  EXPECT_STREQ(NamedListText(store, 81, 7), "DVI 1");
  EXPECT_STREQ(NamedListText(store, 20, 0), "User1");
  EXPECT_STREQ(NamedListText(store, 68, 13), "WUXGA");
  EXPECT_STREQ(NamedListText(store, 78, 15), "Letzter\tLast\tDernier\t\xFAltimo");
  EXPECT_STREQ(NamedListText(store, 9, 0), "NOTFOUND");
  EXPECT_STREQ(NamedListText(store, 86, 0), "NOTFOUND");
  EXPECT_STREQ(NamedListText(store, 86, 1), "NOTFOUND");

  // A renamed input shows under its new name.
  std::strcpy(store.textBuffers[kTextEntries[48].buffer].data(), "Kamera");
  EXPECT_STREQ(NamedListText(store, 14, 13), "Kamera");
}

TEST_F(MenuLists, RowsOfAListInMenuOrder) {
  // List 17 has seven rows in table order, starting at key 2 and ending at key 5, so the order is
  // not sorted by key.
  const auto format = PlainListRowsOf(17);
  ASSERT_EQ(format.size(), 7u);
  EXPECT_EQ(format.front().key, 2);
  EXPECT_EQ(format.back().key, 5);
  EXPECT_EQ(PlainListRowsOf(85).size(), 11u);
  EXPECT_TRUE(PlainListRowsOf(9).empty());
  // List 86 is the end row alone.
  EXPECT_TRUE(PlainListRowsOf(86).size() == 1u);

  const auto inputs = NamedListRowsOf(14);
  ASSERT_EQ(inputs.size(), 20u);
  EXPECT_STREQ(NamedRowText(store, inputs.back()), "Testbild");
  EXPECT_STREQ(NamedRowText(store, NamedListRowsOf(77)[8]), "NTSC");
  EXPECT_EQ(NamedListRowsOf(11).size(), 73u);
  // List 12 exists only in the plain table, so it has no named rows.
  EXPECT_TRUE(NamedListRowsOf(12).empty());
}

// FindListRow returns a list's first row. If the list is absent, it returns the index of the end
// row, which is size - 1.
TEST(FindListRow, FirstRowEndRowOrTableEnd) {
  EXPECT_EQ(FindListRow(kPlainListRows, 10), 0u);
  EXPECT_EQ(FindListRow(kPlainListRows, 12), 27u);
  EXPECT_EQ(FindListRow(kPlainListRows, 9), kPlainListRows.size() - 1);
  EXPECT_EQ(FindListRow(kPlainListRows, 86), kPlainListRows.size() - 1);
  EXPECT_EQ(FindListRow(kNamedListRows, 14), 0u);
  // List 68 is the last named list: its 15 rows plus the end row make size - 16.
  EXPECT_EQ(FindListRow(kNamedListRows, 68), kNamedListRows.size() - 16);
  EXPECT_EQ(FindListRow(kNamedListRows, 9), kNamedListRows.size() - 1);

  // Bit 7 of a row's list number is ignored; a table without an end row is not overrun.
  const ListRow rows[] = {{0x80 | 5, 1, "a"}, {6, 2, "b"}};
  EXPECT_EQ(FindListRow(rows, 5), 0u);
  EXPECT_EQ(FindListRow(rows, 6), 1u);
  // Without an end row, an absent list gives the row count, here 2, which is one past the array.
  EXPECT_EQ(FindListRow(rows, 7), 2u);
}

}  // namespace
}  // namespace lxa::menu
