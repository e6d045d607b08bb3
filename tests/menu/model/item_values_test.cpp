/*
 * Tests how menu items read, format, write and toggle values in a ParameterStore, and what range
 * each item reports. Each test starts from a store loaded with the parameter defaults, and the
 * table tests copy that store per case, so one case's writes never reach the next. An item number
 * indexes kItemDescriptors, whose descriptor names a store word and a mask. The expected values
 * show that a masked field reads as the bits under the mask shifted down, and that a zero mask
 * means the whole word.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "menu/model/menu_model.h"

namespace lxa::menu {
namespace {

class ItemValues : public ::testing::Test {
 protected:
  // Loading the defaults lets cases that set no word check the default value of their item.
  void SetUp() override { LoadParameterDefaults(store); }

  // The first item of `k` that shows the whole of a parameter word.
  static int FirstWholeWordItem(std::uint8_t k) {
    // Returns the first item that has kind `k`, a zero mask and a word inside the store, or -1 if
    // there is none; NumberKinds asserts on that -1.
    for (int i = 0; i < kItemCount; ++i) {
      const ItemDescriptor& d = kItemDescriptors[i];
      // The word bound skips the items whose word field points past the store, which are the inert
      // items checked further down.
      if (d.kind == k && d.mask == 0 && d.word < kParameterWordCount) return i;
    }
    return -1;
  }

  ParameterStore store;
};

TEST_F(ItemValues, ReadAndFormat) {
  // This sentinel marks cases where only the formatted text is compared, because the read value is
  // not checked for those kinds.
  constexpr std::int32_t kUnchecked = INT32_MIN;
  struct Case {
    int item;
    int word;  // -1: the default stays
    std::int16_t value;
    std::int32_t read;
    const char* text;
  };
  // Item 34 traces a masked list value: its mask is 0x0F80, so 16 << 7 reads back as 16, and list
  // 10 shows key 16 as "2.35". Item 615 reads word 165 directly, so its default 6400 shows with
  // four decimals as "0.6400", and -1 shows as "-0.0001".
  const Case cases[] = {
      {45, 58, static_cast<std::int16_t>(0x8000), 8, "NTSC"},
      {45, 58, static_cast<std::int16_t>(0x9000), 9, "MyGamut"},  // bit 15 keeps the field positive
      {20, 54, -5, -5, "  -5"},
      {20, 54, 32767, 32767, "32767"},
      {127, -1, 0, 95, "95 %"},
      {128, -1, 0, 90, "90 %"},
      {131, -1, 0, 50, "50 %"},
      {615, -1, 0, 6400, "0.6400"},
      {624, -1, 0, 3127, "0.3127"},
      {625, -1, 0, 3290, "0.3290"},
      {615, 165, -1, -1, "-0.0001"},
      {277, 403, 0, 0, " 0.00.2000"},
      {277, 403, 0x1D97, 0x1D97, "23.12.2014"},
      {1, -1, 0, 13, "Testbild"},
      {33, 58, 36, 36, "6504 \xB0K"},
      {34, 58, 16 << 7, 16, "2.35"},
      {34, -1, 0, 0, "Nativ\tNative\tNative\tNativo"},
      {70, -1, 0, 2, "Auto"},
      {119, -1, 0, 0, "Normal"},
      {163, 53, 0x3000, 3, "Espa\xF1ol"},
      {24, 36, 0x0800, 1, "1"},
      {24, -1, 0, 0, "0"},
      {599, -1, 0, 0, ""},
      {0, -1, 0, kUnchecked, "---.---"},    // kind 48
      {652, -1, 0, kUnchecked, "---.---"},  // kind 0
      {422, -1, 0, kUnchecked, "---.---"},  // kind 38
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("item " + std::to_string(c.item) + " value " + std::to_string(c.value));
    // Each case works on a copy of the fixture, so the defaults stay intact for every case.
    ParameterStore s = store;
    if (c.word >= 0) s.SetWord(c.word, c.value);
    if (c.read != kUnchecked) {
      EXPECT_EQ(ReadItemValue(s, c.item), c.read);
    }
    EXPECT_EQ(FormatItemValue(s, c.item), c.text);
  }
}

// The first whole-word item of each kind is used so that no mask changes the value. For example,
// kDecimal5 pads 42 to five characters, while -32768 needs six.
TEST_F(ItemValues, NumberKinds) {
  const std::tuple<std::uint8_t, std::int16_t, const char*> cases[] = {
      {kind::kDecimal5, 42, "   42"}, {kind::kDecimal5, -32768, "-32768"},
      {kind::kTwoDigits, 7, "07"},    {kind::kHex, 0x1F, "0x001f"},
      {kind::kHex, -1, "0xffff"},  // a 16-bit word shows in four hex digits
      {kind::kFlag, -2, "-2"},        {kind::kPercent, 100, "100 %"},
  };
  for (const auto& [k, value, text] : cases) {
    const int item = FirstWholeWordItem(k);
    // The assert stops the case before kItemDescriptors could be indexed with -1.
    ASSERT_GE(item, 0) << "kind " << int{k};
    ParameterStore s = store;
    s.SetWord(kItemDescriptors[item].word, value);
    EXPECT_EQ(FormatItemValue(s, item), text) << "kind " << int{k};
  }
}

// Worked trace on word 58: 0xAB80 | 72 = 0xABC8. Writing 9 under mask 0xF000 replaces the top
// nibble, which gives 0x9BC8. Writing -1 under mask 0x0F80 sets bits 7 to 11, which gives 0x9FC8.
// The bits outside each mask are never touched.
TEST_F(ItemValues, WriteKeepsTheOtherBits) {
  store.SetWord(58, static_cast<std::int16_t>(0xAB80));
  WriteItemValue(store, 33, 72);
  EXPECT_EQ(static_cast<std::uint16_t>(store.Word(58)), 0xAB80 | 72);
  WriteItemValue(store, 33, 200);  // only 200 & 0x7F = 72 fits
  EXPECT_EQ(static_cast<std::uint16_t>(store.Word(58)), 0xAB80 | 72);
  EXPECT_EQ(ReadItemValue(store, 33), 72);

  WriteItemValue(store, 45, 9);  // a field up to bit 15
  EXPECT_EQ(static_cast<std::uint16_t>(store.Word(58)), 0x9B80 | 72);
  WriteItemValue(store, 34, -1);  // all ones into the gamma bits 7-11
  EXPECT_EQ(static_cast<std::uint16_t>(store.Word(58)), 0x9FC8);

  WriteItemValue(store, 20, -300);  // whole word
  EXPECT_EQ(store.Word(54), -300);
  WriteItemValue(store, 20, 0x12345);  // bits above 16 are lost
  EXPECT_EQ(store.Word(54), 0x2345);
  // Item 128 holds the high byte of word 69. The default 0x5A5F becomes 0x505F because 80 is 0x50.
  WriteItemValue(store, 128, 80);
  EXPECT_EQ(store.Word(69), 0x505F);
}

// Toggling item 24 XORs its one-bit mask into word 36, so a second toggle restores the word.
TEST_F(ItemValues, ToggleInvertsFlagItemsOnly) {
  const std::int16_t before = store.Word(36);
  ToggleItemFlag(store, 24);
  EXPECT_EQ(store.Word(36), before ^ 0x0800);
  ToggleItemFlag(store, 24);
  EXPECT_EQ(store.Word(36), before);

  const auto words = store.words;
  // Item 599 has a one-bit mask as well, yet it is left unchanged, so the toggle depends on the
  // item's kind and not on its mask shape.
  for (int item : {20, 33, 45, 164, 599}) ToggleItemFlag(store, item);
  EXPECT_EQ(store.words, words);
}

TEST_F(ItemValues, ItemsOutsideTheTableOrTheStoreAreInert) {
  // The inert items are the indices outside the table plus every item whose word lies beyond the
  // store.
  std::vector<int> inert = {-1, kItemCount, 10000};
  for (int i = 0; i < kItemCount; ++i)
    if (kItemDescriptors[i].word >= kParameterWordCount) inert.push_back(i);
  ASSERT_EQ(inert.size(), 3u + 28u);  // the 28 items of kinds 8, 45 and 71
  for (int item : inert) {
    SCOPED_TRACE("item " + std::to_string(item));
    // Filling the store with -1 means a read of 0 proves that nothing was read from the store, and
    // any write or toggle of 0x1234 would show up as a change.
    store.words.fill(-1);
    const ParameterStore before = store;
    EXPECT_EQ(ReadItemValue(store, item), 0);
    EXPECT_EQ(FormatItemValue(store, item), "---.---");
    WriteItemValue(store, item, 0x1234);
    ToggleItemFlag(store, item);
    EXPECT_EQ(store.words, before.words);
    EXPECT_EQ(store.textBuffers, before.textBuffers);
  }
  const ItemRange none = GetItemRange(store, kItemCount);
  EXPECT_FALSE(none.hasRange);
}

// Items with a range kind report hasRange. Items with range kind 0 report false, with a maximum
// equal to the mask shifted down: 0x000F gives 15, 0x0F80 gives 31, and mask 0 gives 65535.
TEST_F(ItemValues, Ranges) {
  struct Case {
    int item;
    ItemRange range;
  };
  const Case cases[] = {
      {32, {true, 0, 255}},  // backlight: up to word 358
      {20, {true, -512, 511}},  {127, {true, 20, 100}}, {131, {true, 0, 100}},
      {615, {true, 0, 9999}},   {129, {true, 0, 0}},    {130, {true, 0, 0}},
      {70, {false, 0, 15}},  // mask 0x000F
      {45, {false, 0, 15}},     {33, {false, 0, 127}},  {34, {false, 0, 31}},
      {277, {false, 0, 65535}},  // mask 0, range kind 0
      {128, {true, 20, 100}},
  };
  for (const Case& c : cases) {
    const ItemRange r = GetItemRange(store, c.item);
    EXPECT_EQ(r.hasRange, c.range.hasRange) << "item " << c.item;
    EXPECT_EQ(r.minimum, c.range.minimum) << "item " << c.item;
    EXPECT_EQ(r.maximum, c.range.maximum) << "item " << c.item;
  }
  // Item 32 takes its maximum from the backlight limit word, so changing that word to 100 moves
  // the maximum to 100.
  store.SetWord(kWordBacklightLimit, 100);
  EXPECT_EQ(GetItemRange(store, 32).maximum, 100);
}

}  // namespace
}  // namespace lxa::menu
