// The simulator's menu pages: which items each page shows, where its tiles lead, and the codes
// that name a tile of a page (item codes) and a choice of an item (choice codes).
//
// Plain C++ over the menu model; no widgets. Every lookup stays inside its table whatever code it
// is given: a page shows at most kItemTileCount items and a detail at most kChoiceTileCount
// choices.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "menu/model/menu_model.h"

namespace lxa::menu {

inline constexpr int kItemTileCount = 20;     // tiles of the band; the most items a page shows
inline constexpr int kChoiceTileCount = 100;  // choice tiles of the detail area
inline constexpr int kPageCount = 13;         // pages 0 to 12; page 0 is never shown

// Links of a page entry.
inline constexpr int kNoLink = 0;
inline constexpr int kTriggerLink = -1;       // the page whose trigger matches the item's value
inline constexpr int kTriggerSmallLink = -2;  // the same, and the small tiles begin here

struct PageItem {
  int item;  // 0 ends the list
  int link;  // kNoLink, a page number, kTriggerLink or kTriggerSmallLink
};

struct PageRecord {
  const PageItem* items;  // nullptr for page 0 and for the record that ends the table
  int initialIndex;       // the tile selected when the page is opened
  int triggerItem;        // with triggerValue: opens this page from a trigger link; 0 for none
  int triggerValue;
};

// Pages 0 to 12, then the record with no item list that ends the table.
extern const std::array<PageRecord, kPageCount + 1> kPageTable;

// Item code: page * 256 + index of the entry in the page's list.
constexpr int ItemCode(int page, int index) { return page * 256 + index; }
constexpr int PageOfCode(int code) { return (code >> 8) & 0xFF; }
constexpr int IndexOfCode(int code) { return code & 0xFF; }

// Choice code: key * 65536 + item code, so that bits 16 to 31 hold the key (a 32-bit tag, as the
// window keeps it) and bits 0 to 15 the item code.
constexpr int ChoiceCode(int key, int itemCode) {
  return static_cast<int>((static_cast<std::uint32_t>(key) << 16) |
                          (static_cast<std::uint32_t>(itemCode) & 0xFFFFu));
}
constexpr int KeyOfChoice(int choiceCode) {
  return static_cast<int>((static_cast<std::uint32_t>(choiceCode) >> 16) & 0xFFFFu);
}
constexpr int ItemCodeOfChoice(int choiceCode) { return choiceCode & 0xFFFF; }

// The entries of an item list up to its end mark, at most kItemTileCount of them.
std::span<const PageItem> EntriesUpToEnd(const PageItem* items);

// The entries of `page` up to its end mark, at most kItemTileCount of them; empty for page 0, an
// empty page and any number outside the table.
std::span<const PageItem> PageEntries(int page);

// The entry that an item code names, or nullptr when the page has no such entry.
const PageItem* PageEntryOf(int code);

// The item that an item code names, or 0 when there is none.
int ItemOfCode(int code);

// The code of a page opened with its initial tile selected.
int OpeningCode(int page);

// The first page, from page 1 to the end of the table, whose trigger is `item` at its current
// value; 0 when no page has that trigger.
int FindTriggerPage(const ParameterStore& store, int item);

// The page that the tile named by `code` leads to, with `shownPage` the page on show: the link
// itself when it is a page; for a trigger link the page FindTriggerPage gives, unless that is the
// page shown. 0 when the tile leads nowhere.
int LinkTarget(const ParameterStore& store, int code, int shownPage);

}  // namespace lxa::menu
