// The monitor's menu model: a copy of its parameter memory with defaults, group resets and
// multi-language texts; the menu item, caption and list tables; and the operations that read,
// write, format and range the value of a menu item.
//
// All texts are Windows-1252 byte strings ended by a zero byte. A multi-language text holds up to
// four fields separated by tabs, in the order German, English, French, Spanish.
//
// Nothing here throws or allocates beyond the text a formatting call returns. Every operation that
// takes a number (word, item, list, text entry) stays inside its table whatever number it is given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lxa::menu {

// ----------------------------------------------------------------------------------------------
// Parameter store
// ----------------------------------------------------------------------------------------------

inline constexpr int kParameterWordCount = 574;        // words 0 to 573
inline constexpr int kParameterDefinitionCount = 556;  // words 0 to 555 have a default
inline constexpr int kTextEntryCount = 72;
inline constexpr int kTextBufferSize = 40;  // the largest capacity (39) and the terminating zero

// Words the model itself looks at.
inline constexpr int kWordLanguage = 53;  // bits 12-15: 0 German, 1 English, 2 French, 3 Spanish
inline constexpr int kWordBacklightLimit = 358;  // upper bound of the backlight range
inline constexpr int kWordTextOptions = 379;     // bit 7: texts always in their first language

// The monitor's settings memory: 574 signed 16-bit words and the text buffers of the text entry
// table (kTextEntries), indexed by buffer number. All zero until the first LoadParameterDefaults.
struct ParameterStore {
  std::array<std::int16_t, kParameterWordCount> words{};
  std::array<std::array<char, kTextBufferSize>, kTextEntryCount> textBuffers{};

  // Word `index`, or 0 when there is no such word.
  std::int16_t Word(int index) const;
  // Sets word `index`; a number outside the store changes nothing.
  void SetWord(int index, std::int16_t value);
  // The text held for text entry `entry` (entries 67 to 69 share the buffers of 19 to 21);
  // the empty text for a number outside the table.
  const char* TextOfEntry(int entry) const;
};

// A change hook: takes the old and the new value of its word. The hooks travel with the parameter
// definitions; nothing in the model calls them.
using ParameterHook = void (*)(ParameterStore& store, std::int16_t oldValue, std::int16_t newValue);

struct ParameterDefinition {
  ParameterHook hook;         // nullptr for none
  std::uint32_t classNumber;  // 1 to 6, carried only
  std::uint32_t groupMask;    // the resets that touch the word
  std::int16_t defaultValue;
};

// Group bits with a rule of their own.
inline constexpr std::uint32_t kGroupDdcRecord = 0x10;
inline constexpr std::uint32_t kGroupOnlyWhenNamed = 0x8000;  // reset only by a request naming it
inline constexpr std::uint32_t kGroupKeptInMode2 = 0x80000;   // left alone by a reset in mode 2

extern const std::array<ParameterDefinition, kParameterDefinitionCount> kParameterDefinitions;

// The 19 hooks: 18 without effect and HookDdcResolution (word 325), which resets the DDC record
// group in mode 0 when the low five bits of the new value are not all zero.
inline constexpr int kParameterHookCount = 19;
extern const std::array<ParameterHook, kParameterHookCount> kParameterHooks;
void HookDdcResolution(ParameterStore& store, std::int16_t oldValue, std::int16_t newValue);

// A text entry: the buffer that holds a text, the most characters it takes (the terminating zero
// not counted) and its multi-language default. The table ends with a record whose buffer is
// kNoTextBuffer.
inline constexpr std::uint8_t kNoTextBuffer = 0xFF;
struct TextEntry {
  std::uint8_t buffer;  // index into ParameterStore::textBuffers
  std::uint8_t capacity;
  const char* source;
};
extern const std::array<TextEntry, kTextEntryCount + 1> kTextEntries;

// Gives every defined word its default and fills the text buffers (FillTextBuffers over
// kTextEntries, in the language the defaults have just set).
void LoadParameterDefaults(ParameterStore& store);

// Gives the words of the named groups their defaults. Mode 1 or groups 0 does nothing; words of
// group 0x8000 are reset only when `groups` names 0x8000; mode 2 leaves words of 0x80000 alone.
void ResetParameterGroups(ParameterStore& store, std::int8_t mode, std::uint32_t groups);

// Returns where in `source` the field of the current language starts (the first field when bit 7
// of word 379 is set or the text has too few fields). When `destination` is given, also copies
// that field, at most `capacity` characters, and a terminating zero into it; `destination` must
// hold capacity + 1 characters. A null source counts as the empty text.
const char* PickLanguageField(const ParameterStore& store, char* destination, const char* source,
                              std::int16_t capacity);

// Fills the buffer of every entry of `table` from its default source, walking up to the end
// record, except the preserved entries 14, 15, 18, 32, 33 and 34.
void FillTextBuffers(ParameterStore& store, std::span<const TextEntry> table);

// ----------------------------------------------------------------------------------------------
// Menu items and captions
// ----------------------------------------------------------------------------------------------

inline constexpr int kItemCount = 653;     // items 0 to 652; 652 is the all-zero end record
inline constexpr int kCaptionCount = 747;  // 0 to 652 belong to the items, 653 on are page texts

// Item kinds with a meaning in the model.
namespace kind {
inline constexpr std::uint8_t kPercent = 2;     // "95 %"
inline constexpr std::uint8_t kDecimal4 = 6;    // "%4d"
inline constexpr std::uint8_t kDecimal5 = 7;    // "%5d"
inline constexpr std::uint8_t kDecimal6 = 8;    // "%6d"
inline constexpr std::uint8_t kTwoDigits = 10;  // "%02d"
inline constexpr std::uint8_t kHex = 16;        // "0x%04x"
inline constexpr std::uint8_t kPlainList = 19;  // text of the key in the plain list table
inline constexpr std::uint8_t kNamedList = 20;  // text of the key in the named list table
inline constexpr std::uint8_t kFraction = 44;   // value / 10000, "%6.4f"
inline constexpr std::uint8_t kSelect = 46;     // puts its operand under its mask
inline constexpr std::uint8_t kFlag = 47;       // "%d"; a click inverts the bits of the mask
inline constexpr std::uint8_t kNotAnItem = 48;  // item 0
inline constexpr std::uint8_t kDate = 99;       // "%2d.%02d.%04d"
inline constexpr std::uint8_t kSpacer = 103;    // the empty text
}  // namespace kind

struct ItemDescriptor {
  std::uint8_t kind;
  std::uint16_t word;     // parameter word; a text entry for kinds 88-92; 575-626 for 8, 45, 71
  std::uint16_t mask;     // bits of the word forming the field; 0 stands for 0xFFFF
  std::uint16_t operand;  // kind 46: the pattern put under the mask; kind 47: the pattern turned on
  std::uint8_t flags;     // carried only
  std::uint8_t list;      // kinds 19 and 20: the list naming the field's values
  std::uint8_t rangeKind;  // 0 none, 1 to 27
};

extern const std::array<ItemDescriptor, kItemCount> kItemDescriptors;
extern const std::array<const char*, kCaptionCount> kCaptions;

// Descriptor of `item`, or nullptr when there is no such item.
const ItemDescriptor* FindItem(int item);
// Caption `caption` (a multi-language text), or the empty text when there is no such caption.
const char* CaptionText(int caption);
// The first (German) field of a multi-language text: everything before its first tab.
std::string_view FirstLanguageField(const char* text);

// ----------------------------------------------------------------------------------------------
// Menu lists
// ----------------------------------------------------------------------------------------------

inline constexpr int kPlainListRowCount = 548;
inline constexpr int kNamedListRowCount = 177;
inline constexpr std::uint8_t kEndListNumber = 86;  // list number of the end row of both tables

struct ListRow {
  std::uint8_t list;  // list number in bits 0-6
  std::uint16_t key;
  const char* text;  // multi-language text
};

struct NamedListRow {
  std::uint8_t list;       // list number in bits 0-6
  std::uint8_t code;       // input hardware number or video-format code; carried only
  std::uint8_t textEntry;  // 0, or the text entry whose buffer names the row
  std::uint16_t key;
  const char* text;  // multi-language text
};

extern const std::array<ListRow, kPlainListRowCount> kPlainListRows;
extern const std::array<NamedListRow, kNamedListRowCount> kNamedListRows;

// Index of the first row of list `list`, or of the end row (list 86) when the table has no such
// list; the table's size when it has neither.
std::size_t FindListRow(std::span<const ListRow> table, int list);
std::size_t FindListRow(std::span<const NamedListRow> table, int list);

// The rows of list `list` in table order (the menu's order of choices); empty when the table has
// no such list.
std::span<const ListRow> PlainListRowsOf(int list);
std::span<const NamedListRow> NamedListRowsOf(int list);
// What a named row shows: its text entry's buffer from `store` when it has one, else its own text.
const char* NamedRowText(const ParameterStore& store, const NamedListRow& row);

// Text of `key` in list `list` of the plain table: the row with that key, else the list's last
// row, or "NOTFOUND" for a list the table does not hold.
const char* ListText(int list, std::int32_t key);
// The same in the named table; a row with a text entry gives that entry's buffer from `store`.
const char* NamedListText(const ParameterStore& store, int list, std::int32_t key);

// ----------------------------------------------------------------------------------------------
// Item values
// ----------------------------------------------------------------------------------------------

// An item number outside the table, and an item whose word is not a parameter word (574 and
// above), reads 0, formats as "---.---" and is never written or toggled.

// The item's field: a whole word (mask 0 or 0xFFFF) as signed 16 bits, a partial field unsigned.
std::int32_t ReadItemValue(const ParameterStore& store, int item);
// Puts `value` into the item's field; bits that do not fit are lost, the rest of the word stays.
void WriteItemValue(ParameterStore& store, int item, std::int32_t value);
// Inverts the bits under the mask of a kind-47 item; other kinds are left alone.
void ToggleItemFlag(ParameterStore& store, int item);
// The value as the menu shows it (Windows-1252). List kinds give the whole multi-language text.
std::string FormatItemValue(const ParameterStore& store, int item);

struct ItemRange {
  bool hasRange;
  std::int32_t minimum;
  std::int32_t maximum;
};

// Range kinds 1 to 13 have fixed bounds (index 0 unused).
struct RangeBounds {
  std::int32_t minimum;
  std::int32_t maximum;
};
inline constexpr int kMaxRangeKind = 27;
extern const std::array<RangeBounds, 14> kFixedRanges;

// Range kinds 1 to 27 give a range; range kind 0 gives none, with the bounds of what the field can
// hold (0 to 65535 for a whole word, 0 to 2^k - 1 for a field of k bits).
ItemRange GetItemRange(const ParameterStore& store, int item);

}  // namespace lxa::menu
