// Reading, writing, formatting and ranging the value of a menu item.

#include <algorithm>
#include <bit>
#include <cstdio>

#include "menu/model/menu_model.h"

namespace lxa::menu {

namespace {

constexpr const char* kNoValue = "---.---";

std::uint16_t FieldMask(const ItemDescriptor& item) {
  return item.mask == 0 ? std::uint16_t{0xFFFF} : item.mask;
}

// The descriptor of an item whose word is a parameter word, else nullptr. Items that hold a text
// entry (kinds 88-92) name words below 72 and pass; command-like items (575-626) do not.
const ItemDescriptor* ItemWithWord(int item) {
  const ItemDescriptor* d = FindItem(item);
  if (d == nullptr || d->word >= kParameterWordCount) return nullptr;
  return d;
}

template <class... Args>
std::string Printf(const char* format, Args... args) {
  char text[48];
  const int n = std::snprintf(text, sizeof text, format, args...);
  if (n <= 0) return {};
  return std::string(text, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1));
}

}  // namespace

const std::array<RangeBounds, 14> kFixedRanges = {{
    {0, 0},        // 0: no range
    {-512, 511},   // 1: brightness, contrast, saturation, hue, user colour temperature, gain, bias
    {0, 255},      // 2: border and default colours
    {0, 32},       // 3
    {0, 50},       // 4
    {0, 100},      // 5: zoom and marker positions
    {10, 100},     // 6: marker width and height
    {0, 3000},     // 7
    {-999, 3000},  // 8
    {0, 999},      // 9
    {0, 9999},     // 10: user gamut and white point coordinates
    {0, 1023},     // 11
    {1, 52},       // 12
    {2000, 9999},  // 13
}};

const ItemDescriptor* FindItem(int item) {
  if (item < 0 || item >= kItemCount) return nullptr;
  return &kItemDescriptors[static_cast<std::size_t>(item)];
}

const char* CaptionText(int caption) {
  if (caption < 0 || caption >= kCaptionCount) return "";
  return kCaptions[static_cast<std::size_t>(caption)];
}

std::string_view FirstLanguageField(const char* text) {
  if (text == nullptr) return {};
  const std::string_view all(text);
  return all.substr(0, all.find('\t'));
}

std::int32_t ReadItemValue(const ParameterStore& store, int item) {
  const ItemDescriptor* d = ItemWithWord(item);
  if (d == nullptr) return 0;
  const std::uint16_t mask = FieldMask(*d);
  const std::int16_t word = store.Word(d->word);
  if (mask == 0xFFFF) return word;
  // A partial field is unsigned, also when it holds bit 15.
  const auto bits = static_cast<std::uint16_t>(static_cast<std::uint16_t>(word) & mask);
  return bits >> std::countr_zero(mask);
}

void WriteItemValue(ParameterStore& store, int item, std::int32_t value) {
  const ItemDescriptor* d = ItemWithWord(item);
  if (d == nullptr) return;
  const std::uint16_t mask = FieldMask(*d);
  const auto shifted = static_cast<std::uint32_t>(value) << std::countr_zero(mask);
  const auto old = static_cast<std::uint16_t>(store.Word(d->word));
  const auto updated = static_cast<std::uint16_t>((shifted & mask) | (old & ~mask & 0xFFFFu));
  store.SetWord(d->word, static_cast<std::int16_t>(updated));
}

void ToggleItemFlag(ParameterStore& store, int item) {
  const ItemDescriptor* d = ItemWithWord(item);
  if (d == nullptr || d->kind != kind::kFlag) return;
  const auto old = static_cast<std::uint16_t>(store.Word(d->word));
  store.SetWord(d->word, static_cast<std::int16_t>(old ^ FieldMask(*d)));
}

std::string FormatItemValue(const ParameterStore& store, int item) {
  const ItemDescriptor* d = ItemWithWord(item);
  if (d == nullptr) return kNoValue;
  const std::int32_t v = ReadItemValue(store, item);
  switch (d->kind) {
    case kind::kPercent:
      return Printf("%d %%", v);
    case kind::kDecimal4:
      return Printf("%4d", v);
    case kind::kDecimal5:
      return Printf("%5d", v);
    case kind::kDecimal6:
      return Printf("%6d", v);
    case kind::kTwoDigits:
      return Printf("%02d", v);
    case kind::kHex:
      // The 16 bits of the field, also for a negative whole word ("0xffff", not "0xffffffff").
      return Printf("0x%04x", static_cast<unsigned>(static_cast<std::uint16_t>(v)));
    case kind::kPlainList:
      return ListText(d->list, v);
    case kind::kNamedList:
      return NamedListText(store, d->list, v);
    case kind::kFraction:
      return Printf("%6.4f", static_cast<double>(static_cast<float>(v * 0.0001)));
    case kind::kFlag:
      return Printf("%d", v);
    case kind::kDate: {
      const int day = v & 0x1F;
      const int month = (v >> 5) & 0x0F;
      const int year = ((v >> 9) & 0x7F) + 2000;
      return Printf("%2d.%02d.%04d", day, month, year);
    }
    case kind::kSpacer:
      return {};
    default:
      return kNoValue;
  }
}

ItemRange GetItemRange(const ParameterStore& store, int item) {
  const ItemDescriptor* d = FindItem(item);
  if (d == nullptr) return {false, 0, 0};
  const int rangeKind = d->rangeKind;
  if (rangeKind >= 1 && rangeKind <= 13) {
    const RangeBounds& b = kFixedRanges[static_cast<std::size_t>(rangeKind)];
    return {true, b.minimum, b.maximum};
  }
  if (rangeKind == 14) return {true, 0, store.Word(kWordBacklightLimit)};
  if (rangeKind == 25) return {true, 20, 100};  // zoom factors
  if (rangeKind >= 15 && rangeKind <= kMaxRangeKind) return {true, 0, 0};
  // No range: the largest value the field can hold.
  const int bits = std::popcount(FieldMask(*d));
  return {false, 0, static_cast<std::int32_t>((1u << bits) - 1)};
}

}  // namespace lxa::menu
