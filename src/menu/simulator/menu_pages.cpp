// The page table and its lookups.

#include "menu/simulator/menu_pages.h"

namespace lxa::menu {

namespace {

// Items by number with their German captions.
constexpr PageItem kPage1[] = {
    {1, kNoLink},         // Eingang
    {32, kNoLink},        // Backlight
    {33, 2},              // Farbe °K
    {119, kTriggerLink},  // Skalierung
    {70, kTriggerLink},   // Format
    {0, 0},
};
constexpr PageItem kPage2[] = {
    {33, kTriggerLink},  // Farbe °K
    {20, 3},             // Helligkeit
    {21, 4},             // Kontrast
    {34, kNoLink},       // Gamma
    {45, kTriggerLink},  // Gamut
    {23, kNoLink},       // Sättigung
    {24, kNoLink},       // SW
    {22, 5},             // Hue
    {0, 0},
};
constexpr PageItem kPage3[] = {
    {20, kNoLink}, {41, kNoLink}, {42, kNoLink}, {43, kNoLink},  // Helligkeit, Rot/Grün/Blau Bias
    {28, kNoLink}, {29, kNoLink}, {30, kNoLink},                 // R, G, B
    {0, 0},
};
constexpr PageItem kPage4[] = {
    {21, kNoLink}, {38, kNoLink}, {39, kNoLink}, {40, kNoLink},  // Kontrast, Rot/Grün/Blau Gain
    {24, kNoLink}, {27, kNoLink},                                // SW, IN
    {0, 0},
};
constexpr PageItem kPage5[] = {
    {28, kNoLink}, {29, kNoLink}, {30, kNoLink}, {24, kNoLink}, {27, kNoLink},  // R, G, B, SW, IN
    {0, 0},
};
// An empty page: only its end mark. (A null list here would end the table, and the trigger
// search would never reach pages 7 to 12.)
constexpr PageItem kPage6[] = {
    {0, 0},
};
constexpr PageItem kPage7[] = {
    {127, kNoLink},
    {131, kNoLink},
    {132, kNoLink},  // Faktor Zoom 1, Zoom 1 X/Y Position
    {0, 0},
};
constexpr PageItem kPage8[] = {
    {128, kNoLink},
    {133, kNoLink},
    {134, kNoLink},  // Faktor Zoom 2, Zoom 2 X/Y Position
    {0, 0},
};
constexpr PageItem kPage9[] = {
    {129, kNoLink},
    {130, kNoLink},  // 1:1 X/Y Position
    {0, 0},
};
constexpr PageItem kPage10[] = {
    {33, kTriggerLink},  // Farbe °K
    {35, kNoLink},
    {36, kNoLink},
    {37, kNoLink},  // °K Rot, °K Grün, °K Blau
    {0, 0},
};
constexpr PageItem kPage11[] = {
    {33, kTriggerLink},  // Farbe °K
    {624, kNoLink},      // (empty caption)
    {625, kNoLink},      // °K x
    {0, 0},
};
constexpr PageItem kPage12[] = {
    {45, kTriggerLink},                                                        // Gamut
    {615, kTriggerSmallLink}, {616, kNoLink}, {617, kNoLink},                  // Rot x, y, Y
    {599, kNoLink},                                                            // (blank)
    {618, kNoLink},           {619, kNoLink}, {620, kNoLink},                  // Grün x, y, Y
    {599, kNoLink},           {621, kNoLink}, {622, kNoLink}, {623, kNoLink},  // Blau x, y, Y
    {599, kNoLink},           {0, 0},
};

}  // namespace

const std::array<PageRecord, kPageCount + 1> kPageTable = {{
    {nullptr, 0, 0, 0},
    {kPage1, 0, 0, 0},
    {kPage2, 0, 0, 0},
    {kPage3, 0, 0, 0},
    {kPage4, 0, 0, 0},
    {kPage5, 0, 0, 0},
    {kPage6, 0, 0, 0},
    {kPage7, 0, 119, 1},   // Skalierung: Zoom 1
    {kPage8, 0, 119, 2},   // Skalierung: Zoom 2
    {kPage9, 0, 119, 6},   // Skalierung: 1:1
    {kPage10, 0, 33, 1},   // Farbe °K: User
    {kPage11, 0, 33, 72},  // Farbe °K: User x/y
    {kPage12, 0, 45, 9},   // Gamut: User
    {nullptr, 0, 0, 0},    // end of the table
}};

std::span<const PageItem> PageEntries(int page) {
  if (page < 0 || page >= kPageCount) return {};
  return EntriesUpToEnd(kPageTable[static_cast<std::size_t>(page)].items);
}

std::span<const PageItem> EntriesUpToEnd(const PageItem* items) {
  if (items == nullptr) return {};
  std::size_t n = 0;
  while (n < kItemTileCount && items[n].item != 0) ++n;
  return {items, n};
}

const PageItem* PageEntryOf(int code) {
  const std::span<const PageItem> entries = PageEntries(PageOfCode(code));
  const auto index = static_cast<std::size_t>(IndexOfCode(code));
  return index < entries.size() ? &entries[index] : nullptr;
}

int ItemOfCode(int code) {
  const PageItem* entry = PageEntryOf(code);
  return entry != nullptr ? entry->item : 0;
}

int OpeningCode(int page) {
  const int initial =
      page >= 0 && page < kPageCount ? kPageTable[static_cast<std::size_t>(page)].initialIndex : 0;
  return ItemCode(page, initial & 0xFF);
}

int FindTriggerPage(const ParameterStore& store, int item) {
  const std::int32_t value = ReadItemValue(store, item);
  for (std::size_t page = 1; page < kPageTable.size() && kPageTable[page].items != nullptr;
       ++page) {
    const PageRecord& record = kPageTable[page];
    if (record.triggerItem != 0 && record.triggerItem == item && record.triggerValue == value) {
      return static_cast<int>(page);
    }
  }
  return 0;
}

int LinkTarget(const ParameterStore& store, int code, int shownPage) {
  const PageItem* entry = PageEntryOf(code);
  if (entry == nullptr) return 0;
  if (entry->link > 0) return entry->link < kPageCount ? entry->link : 0;
  if (entry->link == kNoLink) return 0;
  const int found = FindTriggerPage(store, entry->item);
  return found != shownPage ? found : 0;
}

}  // namespace lxa::menu
