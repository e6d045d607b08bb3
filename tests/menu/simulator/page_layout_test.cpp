// Pages, details and the home view as plain rules over a parameter store with its defaults.
#include "menu/simulator/page_layout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "menu/model/menu_model.h"
#include "menu/simulator/menu_pages.h"

namespace lxa::menu {

// Lets gtest print a PixelRect in a failed comparison as "(left, top, width x height)" instead of
// as raw bytes, so a wrong tile place reads as a position.
inline void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << ")";
}

namespace {

// Each test gets its own store with the defaults loaded, so values written by one test never reach
// the next.
class Pages : public ::testing::Test {
 protected:
  void SetUp() override { LoadParameterDefaults(store); }
  ParameterStore store;
};

// Collects the left edge of each tile in order, so a whole row of places can be compared in one
// check.
std::vector<int> Lefts(const PageView& view) {
  std::vector<int> lefts;
  for (const TileView& t : view.tiles) lefts.push_back(t.place.left);
  return lefts;
}

// The trigger page depends on the item's current value: item 119 at 1, 2 and 6 gives pages 7, 8
// and 9, and at 0 gives 0, meaning no page.
TEST(PageTable, EveryTriggerPageCanBeFound) {
  // Page 6 is empty but does not end the table, so the pages after it are found.
  ParameterStore store;
  LoadParameterDefaults(store);
  struct Case {
    int item;
    int value;
    int page;
  } cases[] = {{119, 0, 0},  {119, 1, 7}, {119, 2, 8}, {119, 6, 9}, {33, 1, 10},
               {33, 72, 11}, {33, 0, 0},  {45, 9, 12}, {45, 8, 0},  {70, 2, 0}};
  // All cases share one store, so each case writes its item just before the lookup; the message
  // names the item and value of a failing case.
  for (const Case& c : cases) {
    WriteItemValue(store, c.item, c.value);
    EXPECT_EQ(FindTriggerPage(store, c.item), c.page) << c.item << " = " << c.value;
  }
  EXPECT_TRUE(PageEntries(6).empty());
  // An empty page still has a non-null entry list, while the record at kPageCount has a null one.
  EXPECT_NE(kPageTable[6].items, nullptr);
  EXPECT_EQ(kPageTable[kPageCount].items, nullptr);
  // Page 12 has 13 entries, the same count the page twelve layout below shows as tiles.
  EXPECT_EQ(PageEntries(12).size(), 13u);
}

TEST(PageTable, CodesStayInsideTheTables) {
  // ItemCode puts the page in the high byte and the index in the low byte, so ItemCode(1, 4) is
  // 0x104, the fifth and last entry of page 1.
  EXPECT_EQ(PageEntryOf(ItemCode(1, 4))->item, 70);
  EXPECT_EQ(PageEntryOf(ItemCode(1, 5)), nullptr);  // the end mark is no entry
  EXPECT_EQ(PageEntryOf(ItemCode(1, 255)), nullptr);
  // Page 0 lies before the table and gives no entry.
  EXPECT_EQ(PageEntryOf(ItemCode(0, 0)), nullptr);
  EXPECT_EQ(PageEntryOf(ItemCode(13, 0)), nullptr);  // the end record
  EXPECT_EQ(PageEntryOf(ItemCode(200, 0)), nullptr);
  // A negative code maps to item 0 instead of indexing before the table.
  EXPECT_EQ(ItemOfCode(-1), 0);
  EXPECT_TRUE(PageEntries(-3).empty());

  // A list longer than the band shows its first 20 entries.
  std::vector<PageItem> longList(25, PageItem{20, kNoLink});
  // The {0, 0} pair is the end mark, placed after 25 entries so the cut at the band's tile count
  // is what stops the list.
  longList.push_back({0, 0});
  EXPECT_EQ(EntriesUpToEnd(longList.data()).size(), static_cast<std::size_t>(kItemTileCount));

  // A list longer than the detail area shows its first 100 choices.
  std::vector<ListRow> rows;
  // 130 rows whose second field runs from 0 to 129.
  for (int k = 0; k < 130; ++k) rows.push_back({10, static_cast<std::uint16_t>(k), "x"});
  // 120 is the value to mark and 0x103 is ItemCode(1, 3).
  const std::vector<ChoiceView> choices = LayOutChoices(std::span<const ListRow>(rows), 120, 0x103);
  ASSERT_EQ(choices.size(), static_cast<std::size_t>(kChoiceTileCount));
  // Choices stand ten to a row with a 90 pixel pitch from 20, so the 100th, at column 9 and row 9,
  // lands at 20 + 9 * 90 = 830 on both axes.
  EXPECT_EQ(choices.back().place, (PixelRect{830, 830, 70, 70}));
  // The row that would match lies past the cut of 100, so no tile shows as selected.
  for (const ChoiceView& c : choices) EXPECT_EQ(c.colour, kOtherColour);  // key 120 is not shown

  // Choice codes keep the key in bits 16 to 31 whatever its size.
  EXPECT_EQ(KeyOfChoice(ChoiceCode(0xFFFF, 0x0C05)), 0xFFFF);
  EXPECT_EQ(ItemCodeOfChoice(ChoiceCode(0xFFFF, 0x0C05)), 0x0C05);
}

TEST(PageTable, LargeTileCounts) {
  // Up to 5 entries keep 5 large tiles, 6 to 8 keep 4, 9 to 12 keep 3, 13 to 16 keep 2 and 17 to
  // 20 keep 1.
  const int expected[21] = {5, 5, 5, 5, 5, 5, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1};
  for (int n = 0; n <= 20; ++n) EXPECT_EQ(LargeTileCount(n), expected[n]) << n;
}

// Five entries all fit as large tiles, 160 pixels wide and 180 pixels apart from 20.
TEST_F(Pages, PageOneHasFiveLargeTiles) {
  const PageView view = LayOutPage(store, ItemCode(1, 0));
  ASSERT_EQ(view.tiles.size(), 5u);
  EXPECT_EQ(Lefts(view), (std::vector<int>{20, 200, 380, 560, 740}));
  // The first two entries show no more marker, and the other three do.
  const bool more[5] = {false, false, true, true, true};
  // Numbers are padded to four characters, so 15 shows as "  15".
  const char* values[5] = {"Testbild", "  15", "Nativ", "Normal", "Auto"};
  const char* captions[5] = {"Eingang", "Backlight", "Farbe \xb0K", "Skalierung", "Format"};
  for (int j = 0; j < 5; ++j) {
    const TileView& t = view.tiles[static_cast<std::size_t>(j)];
    EXPECT_EQ(t.place.top, 20);
    EXPECT_EQ(t.place.width, 160);
    EXPECT_EQ(t.code, 0x100 + j);
    EXPECT_EQ(t.more, more[j]) << j;
    EXPECT_EQ(t.moreStyle, kStyleLargeMore);
    EXPECT_EQ(t.valueStyle, kStyleLargeValue);
    EXPECT_EQ(t.value, values[j]) << j;
    EXPECT_EQ(t.caption, captions[j]) << j;
    // Only the tile whose code was passed is selected, which the next line shows by passing index
    // 3.
    EXPECT_EQ(t.colour, j == 0 ? kSelectedColour : kOtherColour);
  }
  EXPECT_EQ(LayOutPage(store, ItemCode(1, 3)).tiles[3].colour, kSelectedColour);
}

// Eight entries keep four large tiles, and the other four form one 2 by 2 block at lefts 740 and
// 830 and tops 20 and 110, again on a 90 pixel pitch.
TEST_F(Pages, PageTwoEndsInABlockOfSmallTiles) {
  const PageView view = LayOutPage(store, ItemCode(2, 0));
  ASSERT_EQ(view.tiles.size(), 8u);
  EXPECT_EQ(view.big, 4);
  const PixelRect small[4] = {
      {740, 20, 70, 70}, {830, 20, 70, 70}, {740, 110, 70, 70}, {830, 110, 70, 70}};
  for (int k = 0; k < 4; ++k) {
    const TileView& t = view.tiles[static_cast<std::size_t>(4 + k)];
    EXPECT_EQ(t.place, small[k]) << k;
    EXPECT_EQ(t.valueStyle, kStyleSmallValue);
    EXPECT_EQ(t.moreStyle, kStyleSmallMore);
  }
  EXPECT_TRUE(view.tiles[4].more);   // Gamut
  EXPECT_FALSE(view.tiles[5].more);  // Sättigung
  EXPECT_TRUE(view.tiles[7].more);   // Hue
}

// LargeTileCount(13) is 2, but this page keeps only one large tile because it switches at a mark
// of its own.
TEST_F(Pages, PageTwelveSwitchesToSmallTilesAtItsMark) {
  const PageView view = LayOutPage(store, ItemCode(12, 0));
  ASSERT_EQ(view.tiles.size(), 13u);
  EXPECT_EQ(view.big, 1);
  EXPECT_EQ(view.tiles[0].place, (PixelRect{20, 20, 160, 160}));
  // The small tiles fill block by block: each 2 by 2 block takes its top pair, then its bottom
  // pair, before the next block 180 pixels to the right.
  const int lefts[12] = {200, 290, 200, 290, 380, 470, 380, 470, 560, 650, 560, 650};
  const int tops[12] = {20, 20, 110, 110, 20, 20, 110, 110, 20, 20, 110, 110};
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(view.tiles[static_cast<std::size_t>(1 + k)].place,
              (PixelRect{lefts[k], tops[k], 70, 70}))
        << k;
  }
  EXPECT_EQ(view.tiles[1].value, "0.6400");
  EXPECT_EQ(view.tiles[4].value, "");  // the blank spacer
  EXPECT_TRUE(view.tiles[1].more);     // its trigger link leads nowhere, but it says so
}

// 27 choices at ten to a row make three rows at tops 20, 110 and 200, and choice 26 sits at column
// 6, that is 20 + 6 * 90 = 560.
TEST_F(Pages, GammaShowsThreeRowsOfChoices) {
  const DetailView view = LayOutDetail(store, ItemCode(2, 3));
  ASSERT_EQ(view.kind, DetailKind::kChoices);
  ASSERT_EQ(view.choices.size(), 27u);
  EXPECT_EQ(view.height, 200);  // the third row, at top 200, lies below the area
  EXPECT_EQ(view.choices[0].place, (PixelRect{20, 20, 70, 70}));
  EXPECT_EQ(view.choices[10].place, (PixelRect{20, 110, 70, 70}));
  EXPECT_EQ(view.choices[26].place, (PixelRect{560, 200, 70, 70}));
  EXPECT_EQ(view.choices[0].text, "Nativ");
  EXPECT_EQ(view.choices[16].text, "2.35");
  EXPECT_EQ(view.choices[0].colour, kSelectedColour);
  // The choice code joins the row key 0 with the item code 0x203, ItemCode(2, 3).
  EXPECT_EQ(view.choices[0].code, ChoiceCode(0, 0x203));
  EXPECT_EQ(view.caption, "Gamma");
}

// The input list has 20 choices, and the default value selects the one whose key is 13.
TEST_F(Pages, InputChoicesAndChoosingDvi1) {
  const DetailView view = LayOutDetail(store, ItemCode(1, 0));
  ASSERT_EQ(view.kind, DetailKind::kChoices);
  ASSERT_EQ(view.choices.size(), 20u);
  EXPECT_EQ(view.height, 200);
  EXPECT_EQ(view.choices.front().text, "VGA1");
  EXPECT_EQ(view.choices.back().text, "TBG");  // the row's own text, not "Testbild"
  // Exactly the choice with key 13 is coloured as selected.
  for (const ChoiceView& c : view.choices) EXPECT_EQ(c.colour, TileColour(c.key == 13)) << c.text;

  const ChoiceView& dvi1 = view.choices[7];
  ASSERT_EQ(dvi1.text, "DVI1");
  // The high byte is set to 0x3D so the check can show that ApplyChoice replaces only the low
  // byte: 0x3D0D becomes 0x3D07, with DVI1's key 7 in place of 13.
  store.SetWord(35, 0x3D0D);
  // The item and the key are both decoded from the code the choice tile carries, as a click
  // handler would do.
  ApplyChoice(store, ItemCodeOfChoice(dvi1.code), KeyOfChoice(dvi1.code));
  EXPECT_EQ(store.Word(35), 0x3D07);                     // the low byte only
  EXPECT_EQ(TileValue(store, ItemCode(1, 0)), "DVI 1");  // the buffer of text entry 42
  // Laying the detail out again now marks DVI1, because the choice was written to the store.
  EXPECT_EQ(LayOutDetail(store, ItemCode(1, 0)).choices[7].colour, kSelectedColour);
}

// Detail heights follow the kind: 80 for a slider, 110 for one row of choices, 200 for two rows,
// and 0 when there is nothing to show.
TEST_F(Pages, SlidersAndEmptyDetails) {
  struct Case {
    int code;
    DetailKind kind;
    int minimum, maximum, position, height;
  } cases[] = {
      {ItemCode(1, 1), DetailKind::kSlider, 0, 255, 15, 80},   // backlight
      {ItemCode(1, 2), DetailKind::kRows, 0, 72, 0, 80},       // colour temperature: 73 rows
      {ItemCode(2, 4), DetailKind::kChoices, 0, 0, 0, 110},    // gamut: 10 rows
      {ItemCode(7, 0), DetailKind::kSlider, 20, 100, 95, 80},  // zoom 1 factor
      {ItemCode(9, 0), DetailKind::kNothing, 0, 0, 0, 0},      // 1:1 X: range 0 to 0
      {ItemCode(2, 6), DetailKind::kNothing, 0, 0, 0, 0},      // a flag
      {ItemCode(12, 4), DetailKind::kNothing, 0, 0, 0, 0},     // the blank spacer
  };
  for (const Case& c : cases) {
    const DetailView v = LayOutDetail(store, c.code);
    EXPECT_EQ(v.kind, c.kind) << std::hex << c.code;
    EXPECT_EQ(v.height, c.height) << std::hex << c.code;
    // Row details use a slider over row positions, so 73 rows give a range of 0 to 72, and neither
    // kind lays out choice tiles.
    if (c.kind == DetailKind::kSlider || c.kind == DetailKind::kRows) {
      EXPECT_EQ(v.sliderMinimum, c.minimum);
      EXPECT_EQ(v.sliderMaximum, c.maximum);
      EXPECT_EQ(v.sliderPosition, c.position);
      EXPECT_TRUE(v.choices.empty());
    }
  }
  // The row detail's value text is the text of the current row.
  EXPECT_EQ(LayOutDetail(store, ItemCode(1, 2)).value, "Nativ");
}

TEST_F(Pages, LookingAtAnItemWritesNothing) {
  store.SetWord(54, 600);   // brightness beyond its slider's 511
  store.SetWord(58, 0x7F);  // colour temperature 127: no row has that key
  const ParameterStore before = store;
  const DetailView brightness = LayOutDetail(store, ItemCode(2, 1));
  // The slider position is clamped to the slider's maximum of 511, while the value text still
  // shows the stored 600.
  EXPECT_EQ(brightness.sliderPosition, 511);
  EXPECT_EQ(brightness.value, " 600");
  // Key 127 matches no row, and the position comes out as 72, the last of the 73 rows.
  EXPECT_EQ(LayOutDetail(store, ItemCode(1, 2)).sliderPosition, 72);
  // Lays out every index of pages 1 to 12, valid or not, so no layout path writes to the store.
  for (int code = 0x100; code < 0xD00; ++code) LayOutDetail(store, code);
  EXPECT_EQ(store.words, before.words);

  // The technician's own move writes.
  ASSERT_TRUE(ApplySliderPosition(store, ItemCode(2, 1), 511));
  EXPECT_EQ(store.Word(54), 511);
  ASSERT_TRUE(ApplySliderPosition(store, ItemCode(1, 2), 1));
  EXPECT_EQ(store.Word(58), 1);
  // A flag has no slider, so the move is refused and returns false.
  EXPECT_FALSE(ApplySliderPosition(store, ItemCode(2, 6), 1));  // a flag has no slider
  // Word 36 holds that flag's bit and stays as it was.
  EXPECT_EQ(store.Word(36), before.Word(36));
}

TEST(RowSlider, MovesOverTheRowsAndWritesTheirKeys) {
  // Lists 78 and 81 hold 21 rows whose keys are not their positions.
  for (int list : {78, 81, 11}) {
    const std::span<const NamedListRow> rows = NamedListRowsOf(list);
    ASSERT_GT(rows.size(), 20u) << list;
    // Each position round-trips from row to key and back to the same position.
    for (int position = 0; position < static_cast<int>(rows.size()); ++position) {
      const std::int32_t key = KeyOfRow(rows, position);
      EXPECT_EQ(key, rows[static_cast<std::size_t>(position)].key);
      EXPECT_EQ(RowOfKey(rows, key), position) << list;
    }
    // Positions outside the list are clamped to the first or last row.
    EXPECT_EQ(KeyOfRow(rows, -5), rows.front().key);
    EXPECT_EQ(KeyOfRow(rows, 500), rows.back().key);
  }
  const std::span<const NamedListRow> list81 = NamedListRowsOf(81);
  EXPECT_EQ(KeyOfRow(list81, 0), 14);                // "--" first
  EXPECT_EQ(KeyOfRow(list81, 8), 7);                 // DVI1
  EXPECT_EQ(RowOfKey(list81, 16), 10);               // DVI3
  EXPECT_EQ(RowOfKey(NamedListRowsOf(78), 15), 20);  // "Letzter" last
  EXPECT_EQ(RowOfKey(list81, 99), 20);               // a value no row has: the row the value shows
}

// The three home lines stand 20 pixels apart from y 10, with captions at x 320 and values at x
// 460.
TEST_F(Pages, HomeViewLines) {
  const std::array<HomeLine, 3> lines = HomeLines(store);
  const char* captions[3] = {"Helligkeit", "Backlight", "Letzte Kalibrierung"};
  const char* values[3] = {"   0", "  15", " 0.00.2000"};
  for (int u = 0; u < 3; ++u) {
    EXPECT_EQ(lines[u].caption, captions[u]);
    EXPECT_EQ(lines[u].value, values[u]);
    EXPECT_EQ(lines[u].y, 10 + 20 * u);
    EXPECT_EQ(lines[u].captionX, 320);
    EXPECT_EQ(lines[u].valueX, 460);
  }
}

TEST(LabelStyles, TextAndPlaces) {
  // Only the text before the first tab is kept.
  EXPECT_EQ(LabelText("Nativ\tNative\tNative\tNativo"), "Nativ");
  EXPECT_EQ(LabelText("S\xe4ttigung"), "S\xe4ttigung");  // Windows-1252 letters stay
  // The literal is split so that "cd" is not read as more hex digits of the \x01 escape. The
  // explicit length of 5 makes the view hold the control byte, where the text is cut.
  EXPECT_EQ(LabelText(std::string_view("ab\x01"
                                       "cd",
                                       5)),
            "ab");
  EXPECT_EQ(LabelText(""), "");

  // Styles outside the table, such as -1 and 6, set no font and no place.
  EXPECT_FALSE(StyleOf(-1).setsFont);
  EXPECT_FALSE(StyleOf(-1).top.has_value());
  EXPECT_FALSE(StyleOf(6).setsFont);
  const LabelStyle caption = StyleOf(kStyleCaption);
  EXPECT_EQ(caption.top, 0);
  EXPECT_FALSE(caption.left.has_value());
  EXPECT_EQ(caption.fontHeight, 16);
  const LabelStyle largeValue = StyleOf(kStyleLargeValue);
  EXPECT_EQ(largeValue.top, 50);
  EXPECT_EQ(largeValue.width, 160);
  EXPECT_EQ(largeValue.fontHeight, 32);
  EXPECT_EQ(largeValue.alignment, Align::kCentre);
  EXPECT_EQ(largeValue.autoSize, false);
  const LabelStyle smallMore = StyleOf(kStyleSmallMore);
  EXPECT_EQ(smallMore.top, 55);
  EXPECT_EQ(smallMore.left, 45);
  EXPECT_EQ(smallMore.fontHeight, 10);
  EXPECT_EQ(smallMore.alignment, Align::kRight);
  // An empty field leaves the label's own setting alone, which the window test shows as the label
  // keeping its automatic size.
  EXPECT_FALSE(smallMore.autoSize.has_value());
  EXPECT_EQ(StyleOf(3).top, std::nullopt);
  EXPECT_EQ(StyleOf(kStyleSmallValue).width, 70);
}

}  // namespace
}  // namespace lxa::menu
