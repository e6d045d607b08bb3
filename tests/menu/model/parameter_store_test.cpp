/*
 * Tests the parameter store. It covers choosing one language's field from a tab-separated text,
 * loading defaults into words and text buffers, resetting words by group mask, the word hooks, the
 * definition table, and bounds checks on store access. The language comes from bits 12 to 15 of
 * the language word, and bit 7 of the text-options word forces the first field. Word defaults come
 * from kParameterDefinitions and buffer texts from kTextEntries. The reset tests mark every word
 * with a value that no default has, so each reset word can be found.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "menu/model/menu_model.h"

namespace lxa::menu {
namespace {

// There are four fields. The third field starts at offset 19: "Testbild\t" is 9 characters and
// "Testimage\t" is 10.
constexpr const char* kFourLanguages = "Testbild\tTestimage\tImage de Test\tPrueba Imagen";

// Each call uses a fresh store, so only the language and option words set here affect the pick.
std::string Pick(std::int16_t language, std::int16_t options, const char* source,
                 std::int16_t capacity) {
  ParameterStore store;
  store.SetWord(kWordLanguage, language);
  store.SetWord(kWordTextOptions, options);
  char buffer[64];
  // The 64-byte buffer is larger than any capacity used here (39 at most), which leaves room for
  // the terminator after a full-capacity copy.
  std::memset(buffer, 'x', sizeof buffer);
  PickLanguageField(store, buffer, source, capacity);
  return buffer;  // terminated by the pick, or the test reads the 'x' run and fails
}

TEST(PickLanguageField, ChoosesTheFieldOfTheLanguage) {
  struct Case {
    std::int16_t language;
    std::int16_t options;
    const char* source;
    std::int16_t capacity;
    const char* expected;
  };
  // A capacity counts copied characters, and the terminator comes after them: capacity 4 yields
  // "Test". A zero, negative or null input yields an empty string. A language beyond the available
  // fields falls back to the first field.
  const Case cases[] = {
      {0x0000, 0, kFourLanguages, 39, "Testbild"},
      {0x1000, 0, kFourLanguages, 39, "Testimage"},
      {0x2000, 0, kFourLanguages, 39, "Image de Test"},
      {0x3000, 0, kFourLanguages, 39, "Prueba Imagen"},
      {0x2000, 0, "Y/C", 15, "Y/C"},             // one field serves every language
      {0x2000, 0, "VGA 1\tVGA 2", 15, "VGA 1"},  // too few fields: the first
      {0x1000, 0, "VGA 1\tVGA 2", 15, "VGA 2"},
      {0x1000, 0x0080, kFourLanguages, 39, "Testbild"},  // word 379 bit 7: first language only
      {0x3000, 0x0080, kFourLanguages, 39, "Testbild"},
      {0x1000, 0x0040, kFourLanguages, 39, "Testimage"},  // other bits of word 379 do not count
      {0x0FFF, 0, kFourLanguages, 39, "Testbild"},        // only bits 12-15 name the language
      {0x1000, 0, kFourLanguages, 4, "Test"},             // cut to capacity
      {0x0000, 0, "", 39, ""},
      {0x0000, 0, "\tEnglish", 39, ""},  // leading tab: the German field is empty
      {0x1000, 0, "\tEnglish", 39, "English"},
      {0x1000, 0, "Jog\t\tRotatif", 39, ""},  // an empty field stays empty
      {0x0000, 0, kFourLanguages, 0, ""},
      {0x0000, 0, kFourLanguages, -5, ""},  // a negative capacity copies nothing
      {0x0000, 0, nullptr, 39, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source ? c.source : "(null)") + " language " +
                 std::to_string(c.language));
    EXPECT_EQ(Pick(c.language, c.options, c.source, c.capacity), c.expected);
  }
}

// With a null destination nothing is copied, and the pointer to the start of the chosen field is
// returned.
TEST(PickLanguageField, ReturnsTheStartOfTheFieldWithoutADestination) {
  ParameterStore store;
  store.SetWord(kWordLanguage, 0x2000);
  // Language 2 picks the third field, which starts at offset 19.
  EXPECT_EQ(PickLanguageField(store, nullptr, kFourLanguages, 39), kFourLanguages + 19);
  store.SetWord(kWordLanguage, 0x3000);
  const char* twoFields = "A\tB";
  // Language 3 has no field in "A\tB", so the start of the first field comes back.
  EXPECT_EQ(PickLanguageField(store, nullptr, twoFields, 39), twoFields);
}

// Only words 0 to 555 have definitions. Word 560 lies beyond them, so loading keeps its value of
// 7.
TEST(LoadParameterDefaults, GivesWordsAndTextsTheirDefaults) {
  ParameterStore store;
  store.SetWord(560, 7);  // words without a definition keep their value
  LoadParameterDefaults(store);
  EXPECT_EQ(store.Word(35), 13);
  EXPECT_EQ(store.Word(36), 0x0700);
  EXPECT_EQ(store.Word(69), 0x5A5F);
  EXPECT_EQ(store.Word(70), 0x3232);
  EXPECT_EQ(store.Word(72), 2);
  EXPECT_EQ(store.Word(77), 15);
  EXPECT_EQ(store.Word(358), 255);
  // Words 165 to 175 default to eleven consecutive values. Item 615 shows word 165, and items 624
  // and 625 show words 174 and 175.
  const std::int16_t gamut[] = {6400, 3000, 2126, 3000, 6000, 7152, 1500, 600, 722, 3127, 3290};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(store.Word(165 + i), gamut[i]) << "word " << 165 + i;
  for (int w : {26, 27, 53, 54, 58, 325, 379, 403}) EXPECT_EQ(store.Word(w), 0) << "word " << w;
  EXPECT_EQ(store.Word(560), 7);

  EXPECT_STREQ(store.TextOfEntry(0), "LXA1.0 Start");
  EXPECT_STREQ(store.TextOfEntry(48), "Testbild");
  EXPECT_STREQ(store.TextOfEntry(37), "Video 1");
  EXPECT_STREQ(store.TextOfEntry(57), "MyGamut");
  EXPECT_STREQ(store.TextOfEntry(58), "My xy");
  EXPECT_STREQ(store.TextOfEntry(66), "User8");
  // A 16-character default fills the capacity exactly and still ends terminated.
  EXPECT_STREQ(store.TextOfEntry(31), "UMD STA-TIC TEXT");  // exactly its capacity of 16
  // Entries 67 to 69 are the buffers of 19 to 21.
  for (int e = 19; e <= 21; ++e) {
    // Entries 67 to 69 point at the same buffers as 19 to 21, so the pointers are equal.
    EXPECT_EQ(store.TextOfEntry(e + 48), store.TextOfEntry(e));
    EXPECT_EQ(std::strlen(store.TextOfEntry(e)), 6u);
  }
  // The preserved entries are still empty at first start.
  for (int e : {14, 15, 18, 32, 33, 34}) EXPECT_STREQ(store.TextOfEntry(e), "") << "entry " << e;
}

// Entries 14, 15, 18, 32, 33 and 34 keep texts written before the load. Other entries, such as 48,
// get their defaults back.
TEST(LoadParameterDefaults, KeepsThePreservedTexts) {
  ParameterStore store;
  const char* identity[] = {"PANEL", "PSU", "987654", "2000", "0007", "0008"};
  const int preserved[] = {14, 15, 18, 32, 33, 34};
  for (int i = 0; i < 6; ++i)
    std::strcpy(store.textBuffers[kTextEntries[preserved[i]].buffer].data(), identity[i]);
  std::strcpy(store.textBuffers[kTextEntries[48].buffer].data(), "Kamera");
  LoadParameterDefaults(store);
  for (int i = 0; i < 6; ++i) EXPECT_STREQ(store.TextOfEntry(preserved[i]), identity[i]);
  EXPECT_STREQ(store.TextOfEntry(48), "Testbild");
}

// Language 2 selects the third field of each source. A source with a single field, such as "Y/C",
// gives that field for every language.
TEST(FillTextBuffers, UsesTheLanguageOfWord53) {
  ParameterStore store;
  store.SetWord(kWordLanguage, 0x2000);
  FillTextBuffers(store, kTextEntries);
  EXPECT_STREQ(store.TextOfEntry(48), "Image de Test");
  EXPECT_STREQ(store.TextOfEntry(37), "Vid\xE9o 1");
  EXPECT_STREQ(store.TextOfEntry(40), "Y/C");
}

// Without an end record, the walk stops at the end of the array. A capacity of 255 is cut to
// kTextBufferSize - 1, and buffer 200 lies outside the store, so nothing is written there.
TEST(FillTextBuffers, StaysInsideTableAndBuffers) {
  ParameterStore store;
  // No end record, a capacity beyond the buffer, a buffer number beyond the store.
  const std::string longText(100, 'a');
  const TextEntry table[] = {
      {0, 255, longText.c_str()},
      {200, 10, "lost"},
      {1, 5, "abcdefgh"},
  };
  FillTextBuffers(store, table);
  EXPECT_EQ(std::string(store.TextOfEntry(0)), std::string(kTextBufferSize - 1, 'a'));
  EXPECT_STREQ(store.TextOfEntry(1), "abcde");

  // The end record stops the walk.
  const TextEntry ended[] = {{2, 5, "one"}, {kNoTextBuffer, 0, nullptr}, {3, 5, "two"}};
  FillTextBuffers(store, ended);
  EXPECT_STREQ(store.TextOfEntry(2), "one");
  EXPECT_STREQ(store.TextOfEntry(3), "");
}

// Words reset by a request: every word starts at a value no default has.
std::set<int> ResetWords(std::int8_t mode, std::uint32_t groups) {
  // The test asserts that no definition has this value, so every changed word must have been reset
  // to its default.
  constexpr std::int16_t kMarker = 0x5A5A - 1;
  ParameterStore store;
  store.words.fill(kMarker);
  ResetParameterGroups(store, mode, groups);
  std::set<int> reset;
  for (int w = 0; w < kParameterWordCount; ++w)
    if (store.Word(w) != kMarker) reset.insert(w);
  return reset;
}

// Each pair is an inclusive range of word numbers.
std::set<int> Words(std::initializer_list<std::pair<int, int>> ranges) {
  std::set<int> words;
  for (auto [first, last] : ranges)
    for (int w = first; w <= last; ++w) words.insert(w);
  return words;
}

// Words 1, 4 to 20, 48 to 49, 362 to 372 and 456 to 471 are never reset, whatever the mask. Words
// 0, 2 and 3 are reset only by bit 0x8000. Masks combine as unions, so 0x8100 resets both the
// 0x8000 and the 0x100 words. Mode 2 spares words 35 and 53, mode 1 resets nothing, and mask 0
// resets nothing.
TEST(ResetParameterGroups, ResetsTheNamedGroups) {
  // A default equal to the marker would hide its reset, so the test checks the table first.
  for (const auto& d : kParameterDefinitions) ASSERT_NE(d.defaultValue, 0x5A5A - 1);
  std::set<int> allDefined = Words({{0, 555}});
  std::set<int> allButInputAndLanguage = allDefined;
  allButInputAndLanguage.erase(35);
  allButInputAndLanguage.erase(53);
  // Every word with a group mask that is not only 0x8000-protected.
  std::set<int> allUnprotected = allDefined;
  for (int w : {0, 2, 3}) allUnprotected.erase(w);
  for (const auto& [first, last] : std::initializer_list<std::pair<int, int>>{
           {1, 1}, {4, 20}, {48, 49}, {362, 372}, {456, 471}})
    for (int w = first; w <= last; ++w) {
      allDefined.erase(w);
      allButInputAndLanguage.erase(w);
      allUnprotected.erase(w);
    }

  struct Case {
    std::int8_t mode;
    std::uint32_t groups;
    std::set<int> expected;
  };
  const Case cases[] = {
      {2, 0x1, Words({{36, 47}, {50, 52}})},
      {0, 0x1, Words({{35, 47}, {50, 53}})},
      {0, 0x100, Words({{21, 34}})},
      {0, 0x8000, Words({{0, 0}, {2, 3}})},
      {0, 0x8100, Words({{0, 0}, {2, 3}, {21, 34}})},
      {0, 0x10, Words({{414, 455}})},
      {0, 0x40, Words({{54, 77}})},
      {0, 0x80000, Words({{35, 35}, {53, 53}})},
      {2, 0x80000, {}},
      {1, 0xFFFFFFFF, {}},
      {1, 0x1, {}},
      {0, 0, {}},
      {2, 0, {}},
      {0, 0xFFFFFFFF, allDefined},
      {2, 0xFFFFFFFF, allButInputAndLanguage},
      {0, 0xFFFF7FFF, allUnprotected},
      {-1, 0x1, Words({{35, 47}, {50, 53}})},  // any mode but 1 and 2 acts like 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " groups " + std::to_string(c.groups));
    EXPECT_EQ(ResetWords(c.mode, c.groups), c.expected);
  }
}

// There are 556 definitions, for words 0 to 555: 448 have no hook, 107 have another hook, and word
// 325 alone has HookDdcResolution.
TEST(ParameterHooks, OnlyTheResolutionHookResetsTheDdcRecord) {
  int none = 0, empty = 0;
  for (const auto& d : kParameterDefinitions) {
    if (d.hook == nullptr)
      ++none;
    else if (d.hook != &HookDdcResolution)
      ++empty;
  }
  EXPECT_EQ(none, 448);
  EXPECT_EQ(empty, 107);
  EXPECT_EQ(kParameterDefinitions[325].hook, &HookDdcResolution);

  ParameterStore store;
  store.words.fill(-7);
  ParameterStore untouched = store;
  for (ParameterHook hook : kParameterHooks)
    if (hook != &HookDdcResolution) hook(store, 0, 0x1F);
  HookDdcResolution(store, 1, 0x0020);  // low five bits clear: nothing
  EXPECT_EQ(store.words, untouched.words);

  // Setting bit 0 resets words 414 to 455 to their defaults, the same words as group 0x10, and
  // leaves all other words at -7.
  HookDdcResolution(store, 0, 0x0001);
  for (int w = 0; w < kParameterWordCount; ++w) {
    const bool ddc = w >= 414 && w <= 455;
    EXPECT_EQ(store.Word(w), ddc ? kParameterDefinitions[w].defaultValue : -7) << "word " << w;
  }
}

// Each range lists the class number of every word in it, covering words 0 to 555. Across all
// definitions, 163 defaults are nonzero.
TEST(ParameterDefinitions, ClassNumbersAndDefaults) {
  const std::pair<std::pair<int, int>, std::uint32_t> classes[] = {
      {{0, 34}, 1},    {{35, 35}, 2},   {{36, 52}, 3},   {{53, 53}, 4},   {{54, 159}, 2},
      {{160, 162}, 3}, {{163, 163}, 4}, {{164, 164}, 5}, {{165, 175}, 6}, {{176, 324}, 1},
      {{325, 325}, 2}, {{326, 340}, 1}, {{341, 342}, 2}, {{343, 343}, 3}, {{344, 352}, 4},
      {{353, 355}, 5}, {{356, 555}, 1}};
  for (const auto& [range, classNumber] : classes)
    for (int w = range.first; w <= range.second; ++w)
      EXPECT_EQ(kParameterDefinitions[w].classNumber, classNumber) << "word " << w;
  int nonZero = 0;
  for (const auto& d : kParameterDefinitions) nonZero += d.defaultValue != 0;
  EXPECT_EQ(nonZero, 163);
}

// Writes outside 0 to kParameterWordCount - 1 are dropped and reads there return 0. A text entry
// outside the table reads as "".
TEST(ParameterStore, StaysInsideTheStore) {
  ParameterStore store;
  store.SetWord(-1, 5);
  store.SetWord(kParameterWordCount, 5);
  EXPECT_EQ(store.Word(-1), 0);
  EXPECT_EQ(store.Word(kParameterWordCount), 0);
  EXPECT_EQ(store.words, ParameterStore{}.words);
  EXPECT_STREQ(store.TextOfEntry(-1), "");
  EXPECT_STREQ(store.TextOfEntry(kTextEntryCount), "");
}

}  // namespace
}  // namespace lxa::menu
