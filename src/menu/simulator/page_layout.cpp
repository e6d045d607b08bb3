// Layout of pages, item details and the home view.

#include "menu/simulator/page_layout.h"

#include <algorithm>

namespace lxa::menu {

namespace {

constexpr int kLargeTile = 160;
constexpr int kSmallTile = 70;
constexpr int kMargin = 20;
constexpr int kLargeStep = 180;  // a large tile, or a block of two by two small ones
constexpr int kSmallStep = 90;

// Detail heights.
constexpr int kSliderHeight = 80;
constexpr int kOneRowOfChoices = 110;
constexpr int kChoicesPerRow = 10;
// Named lists longer than this get a slider over their rows instead of choice tiles.
constexpr std::size_t kMostNamedChoices = 20;

std::string Shown(std::string_view text) { return std::string(LabelText(text)); }

template <class Row, class TextOf>
std::vector<ChoiceView> ChoicesOf(std::span<const Row> rows, std::int32_t value, int code,
                                  TextOf textOf) {
  const std::size_t n = std::min<std::size_t>(rows.size(), kChoiceTileCount);
  std::vector<ChoiceView> choices;
  choices.reserve(n);
  for (std::size_t r = 0; r < n; ++r) {
    ChoiceView choice;
    choice.key = rows[r].key;
    choice.code = ChoiceCode(choice.key, code);
    choice.place = ChoicePlace(static_cast<int>(r));
    choice.colour = TileColour(choice.key == value);
    choice.text = Shown(textOf(rows[r]));
    choices.push_back(std::move(choice));
  }
  return choices;
}

void SetChoices(DetailView& view, std::vector<ChoiceView> choices) {
  view.kind = DetailKind::kChoices;
  view.height =
      choices.size() <= static_cast<std::size_t>(kChoicesPerRow) ? kOneRowOfChoices : kBandHeight;
  view.choices = std::move(choices);
}

}  // namespace

LabelStyle StyleOf(int style) {
  constexpr std::nullopt_t kSame = std::nullopt;
  // By style 0 to 5: font height, top, left, width, alignment, automatic size.
  static const LabelStyle kStyles[6] = {
      {true, 16, 0, kSame, kSame, Align::kUnchanged, kSame},    // caption, DetailLabel
      {true, 32, 50, 0, kLargeTile, Align::kCentre, false},     // value on a large tile
      {true, 12, 140, 120, kSame, Align::kRight, kSame},        // "mehr" on a large tile
      {true, 32, kSame, 0, kLargeTile, Align::kCentre, false},  // not used
      {true, 12, 28, 0, kSmallTile, Align::kCentre, false},     // small value, choice label
      {true, 10, 55, 45, kSame, Align::kRight, kSame},          // "mehr" on a small tile
  };
  if (style < 0 || style > 5) return {};  // -1: the text only
  return kStyles[style];
}

std::string_view LabelText(std::string_view text) {
  const auto end = std::find_if(text.begin(), text.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 32; });
  return text.substr(0, static_cast<std::size_t>(end - text.begin()));
}

int LargeTileCount(int n) { return n <= 5 ? 5 : 4 - (n - 5) / 4; }

PixelRect TilePlace(int j, int big) {
  if (j < big) return {kLargeStep * j + kMargin, kMargin, kLargeTile, kLargeTile};
  const int k = j - big;
  return {kLargeStep * big + kSmallStep * (k % 2) + kLargeStep * (k / 4) + kMargin,
          kSmallStep * ((k / 2) % 2) + kMargin, kSmallTile, kSmallTile};
}

std::string TileValue(const ParameterStore& store, int code) {
  return Shown(FormatItemValue(store, ItemOfCode(code)));
}

PageView LayOutPage(const ParameterStore& store, int code) {
  PageView view;
  view.page = PageOfCode(code);
  view.selected = IndexOfCode(code);
  const std::span<const PageItem> entries = PageEntries(view.page);
  const int n = static_cast<int>(entries.size());
  view.big = LargeTileCount(n);
  view.tiles.reserve(entries.size());
  for (int j = 0; j < n; ++j) {
    const PageItem& entry = entries[static_cast<std::size_t>(j)];
    if (entry.link == kTriggerSmallLink) view.big = j;
    const bool large = j < view.big;
    TileView tile;
    tile.code = ItemCode(view.page, j);
    tile.place = TilePlace(j, view.big);
    tile.colour = TileColour(j == view.selected);
    tile.caption = Shown(CaptionText(entry.item));
    tile.value = Shown(FormatItemValue(store, entry.item));
    tile.valueStyle = large ? kStyleLargeValue : kStyleSmallValue;
    tile.more = entry.link != kNoLink;
    tile.moreStyle = large ? kStyleLargeMore : kStyleSmallMore;
    view.tiles.push_back(std::move(tile));
  }
  return view;
}

std::vector<ChoiceView> LayOutChoices(std::span<const ListRow> rows, std::int32_t value, int code) {
  return ChoicesOf(rows, value, code,
                   [](const ListRow& row) { return std::string_view(row.text); });
}

std::vector<ChoiceView> LayOutChoices(std::span<const NamedListRow> rows, std::int32_t value,
                                      int code) {
  // The row's own text, not the buffer of its text entry.
  return ChoicesOf(rows, value, code,
                   [](const NamedListRow& row) { return std::string_view(row.text); });
}

PixelRect ChoicePlace(int r) {
  return {kSmallStep * (r % kChoicesPerRow) + kMargin, kSmallStep * (r / kChoicesPerRow) + kMargin,
          kSmallTile, kSmallTile};
}

int RowOfKey(std::span<const NamedListRow> rows, std::int32_t key) {
  if (rows.empty()) return 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].key == key) return static_cast<int>(r);
  }
  return static_cast<int>(rows.size()) - 1;
}

std::int32_t KeyOfRow(std::span<const NamedListRow> rows, int row) {
  if (rows.empty()) return 0;
  const auto r =
      std::clamp<std::size_t>(static_cast<std::size_t>(std::max(row, 0)), 0, rows.size() - 1);
  return rows[r].key;
}

DetailView LayOutDetail(const ParameterStore& store, int code) {
  DetailView view;
  view.code = code;
  const int item = ItemOfCode(code);
  const ItemDescriptor* d = FindItem(item);
  view.caption = Shown(CaptionText(item));
  if (d == nullptr || item == 0) return view;
  const std::int32_t value = ReadItemValue(store, item);
  const ItemRange range = GetItemRange(store, item);
  if (range.hasRange && range.minimum != range.maximum) {
    view.kind = DetailKind::kSlider;
    view.sliderMinimum = range.minimum;
    view.sliderMaximum = range.maximum;
    view.sliderPosition = std::clamp(value, range.minimum, range.maximum);
    view.value = Shown(FormatItemValue(store, item));
    view.height = kSliderHeight;
    return view;
  }
  if (d->kind == kind::kPlainList) {
    SetChoices(view, LayOutChoices(PlainListRowsOf(d->list), value, code));
  } else if (d->kind == kind::kNamedList) {
    const std::span<const NamedListRow> rows = NamedListRowsOf(d->list);
    if (rows.size() > kMostNamedChoices) {
      view.kind = DetailKind::kRows;
      view.sliderMinimum = 0;
      view.sliderMaximum = static_cast<int>(rows.size()) - 1;
      view.sliderPosition = RowOfKey(rows, value);
      view.value = Shown(FormatItemValue(store, item));
      view.height = kSliderHeight;
    } else {
      SetChoices(view, LayOutChoices(rows, value, code));
    }
  }
  return view;
}

bool ApplySliderPosition(ParameterStore& store, int code, int position) {
  const DetailView view = LayOutDetail(store, code);
  const int item = ItemOfCode(code);
  if (view.kind == DetailKind::kSlider) {
    WriteItemValue(store, item, std::clamp(position, view.sliderMinimum, view.sliderMaximum));
    return true;
  }
  if (view.kind == DetailKind::kRows) {
    const ItemDescriptor* d = FindItem(item);
    WriteItemValue(store, item, KeyOfRow(NamedListRowsOf(d->list), position));
    return true;
  }
  return false;
}

void ApplyChoice(ParameterStore& store, int code, int key) {
  // A code that names no entry names item 0, which is no menu item: nothing is written.
  const int item = ItemOfCode(code);
  if (item != 0) WriteItemValue(store, item, key);
}

std::array<HomeLine, 3> HomeLines(const ParameterStore& store) {
  constexpr int kItems[3] = {20, 32, 277};  // brightness, backlight, date of the last calibration
  std::array<HomeLine, 3> lines;
  for (int u = 0; u < 3; ++u) {
    HomeLine& line = lines[static_cast<std::size_t>(u)];
    line.y = 10 + 20 * u;
    line.caption = std::string(FirstLanguageField(CaptionText(kItems[u])));
    line.value = FormatItemValue(store, kItems[u]);
  }
  return lines;
}

}  // namespace lxa::menu
