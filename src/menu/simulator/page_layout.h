// What a menu page and an item detail look like: the tiles of a page with their places, colours,
// texts and label styles; the slider or the grid of choices of an item; the lines of the home
// view. Plain C++ over the menu model; the simulator window applies these results to its widgets.
//
// Texts are Windows-1252 byte strings as the model holds them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "menu/model/menu_model.h"
#include "menu/simulator/menu_pages.h"

namespace lxa::menu {

struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Colours as 0xRRGGBB.
inline constexpr std::uint32_t kSelectedColour = 0x800000;  // maroon
inline constexpr std::uint32_t kOtherColour = 0x808080;     // grey
inline constexpr std::uint32_t kTextColour = 0xFFFFFF;

constexpr std::uint32_t TileColour(bool selected) {
  return selected ? kSelectedColour : kOtherColour;
}

// The band of tiles and the detail area below it.
inline constexpr int kBandWidth = 920;
inline constexpr int kBandHeight = 200;

// ---------------------------------------------------------------------------------------------
// Label styles

enum class Align { kUnchanged, kLeft, kCentre, kRight };

inline constexpr int kStyleTextOnly = -1;
inline constexpr int kStyleCaption = 0;     // caption label, DetailLabel
inline constexpr int kStyleLargeValue = 1;  // value on a large tile
inline constexpr int kStyleLargeMore = 2;   // "mehr" on a large tile
inline constexpr int kStyleSmallValue = 4;  // value on a small tile, choice label
inline constexpr int kStyleSmallMore = 5;   // "mehr" on a small tile

// What a style sets on a label; an empty field leaves the label's own setting.
struct LabelStyle {
  bool setsFont = false;  // "Segoe UI", white, default character set, at fontHeight pixels
  int fontHeight = 0;
  std::optional<int> top;
  std::optional<int> left;
  std::optional<int> width;
  Align alignment = Align::kUnchanged;
  std::optional<bool> autoSize;
};

// The style of number -1 to 5; a number outside gives the text-only style.
LabelStyle StyleOf(int style);

// What a label shows of an 8-bit text: everything before its first character below 32, so a
// multi-language text shows its first field.
std::string_view LabelText(std::string_view text);

// ---------------------------------------------------------------------------------------------
// Pages

// The number of large tiles of a page of n entries: all of them up to 5, then 4 for 6 to 8,
// 3 for 9 to 12, 2 for 13 to 16 and 1 for 17 to 20.
int LargeTileCount(int n);

// Place of tile j on the band when the first `big` tiles are large (160 x 160 in a row) and the
// rest small (70 x 70 in blocks of two by two).
PixelRect TilePlace(int j, int big);

struct TileView {
  int code = 0;  // the item code the tile and its labels carry
  PixelRect place;
  std::uint32_t colour = kOtherColour;
  std::string caption;  // the item's caption, by style 0
  std::string value;    // the item's value
  int valueStyle = kStyleLargeValue;
  bool more = false;  // the tile leads somewhere: "mehr"
  int moreStyle = kStyleLargeMore;
};

struct PageView {
  int page = 0;
  int selected = 0;
  int big = 0;
  std::vector<TileView> tiles;  // the page's entries, at most kItemTileCount
};

// The page named by `code` with the tile of the code selected.
PageView LayOutPage(const ParameterStore& store, int code);

// The value text of the tile that `code` names.
std::string TileValue(const ParameterStore& store, int code);

// ---------------------------------------------------------------------------------------------
// Item details

enum class DetailKind {
  kNothing,  // no slider and no choices (flags, commands, an empty range)
  kSlider,   // a slider over the item's range
  kRows,     // a slider over the rows of a long named list
  kChoices,  // a grid of choice tiles
};

struct ChoiceView {
  int code = 0;  // choice code: key * 65536 + item code
  int key = 0;
  PixelRect place;
  std::uint32_t colour = kOtherColour;
  std::string text;
};

struct DetailView {
  DetailKind kind = DetailKind::kNothing;
  int code = 0;
  std::string caption;
  int height = 0;  // of the detail area
  // kSlider and kRows: the slider's bounds and where it stands.
  int sliderMinimum = 0;
  int sliderMaximum = 0;
  int sliderPosition = 0;
  std::string value;                // the item's value, beside the slider
  std::vector<ChoiceView> choices;  // kChoices: at most kChoiceTileCount
};

// The detail of the item that `code` names. Reads the store, writes nothing.
DetailView LayOutDetail(const ParameterStore& store, int code);

// One choice tile per row in table order, at most kChoiceTileCount of them, the row whose key is
// `value` selected; each carries the choice code of its key and the item code `code`. A named
// row shows its own text.
std::vector<ChoiceView> LayOutChoices(std::span<const ListRow> rows, std::int32_t value, int code);
std::vector<ChoiceView> LayOutChoices(std::span<const NamedListRow> rows, std::int32_t value,
                                      int code);

// Place of choice tile r: ten to a row, 90 pixels apart.
PixelRect ChoicePlace(int r);

// A slider over the rows of a named list stands at the row of the item's value (the last row
// when no row has that key, the row whose text the value shows) and gives the key of a row.
int RowOfKey(std::span<const NamedListRow> rows, std::int32_t key);
std::int32_t KeyOfRow(std::span<const NamedListRow> rows, int row);

// What moving the slider of the detail `code` to `position` writes: the position for a range,
// the key of the row at `position` for a slider over rows. Returns false and writes nothing when
// the detail has no slider.
bool ApplySliderPosition(ParameterStore& store, int code, int position);

// What choosing key `key` in the detail of `code` writes (nothing for a code that names no entry).
void ApplyChoice(ParameterStore& store, int code, int key);

// ---------------------------------------------------------------------------------------------
// Home view

struct HomeLine {
  int captionX = 320;
  int valueX = 460;
  int y = 0;
  std::string caption;  // the first field of the item's caption
  std::string value;
};

// The three value lines of the home view: brightness, backlight and the last calibration date.
std::array<HomeLine, 3> HomeLines(const ParameterStore& store);

}  // namespace lxa::menu
