// History, links and transitions of the tile band.

#include "menu/simulator/navigation.h"

#include <algorithm>

namespace lxa::menu {

// The other entries start at 0.
NavigationHistory::NavigationHistory() { entries_[0] = OpeningCode(1); }

int NavigationHistory::Entry(int index) const {
  return index >= 0 && index < kHistorySize ? entries_[static_cast<std::size_t>(index)] : 0;
}

// The tile the move came from overwrites the current entry, so going back later shows that tile
// selected.
int NavigationHistory::Descend(int from, int to) {
  Record(from);
  if (depth_ + 1 < kHistorySize) {
    ++depth_;
  } else {
    // Full: go back to where the page of `to` was shown before, else let the oldest entries
    // after the first (the page the menu starts from) give way.
    const int page = PageOfCode(to);
    int held = -1;
    // The search starts at the current depth, which now holds `from`. A move to the page already
    // on show therefore stays at this depth.
    for (int d = depth_; d >= 0 && held < 0; --d) {
      if (PageOfCode(entries_[static_cast<std::size_t>(d)]) == page) held = d;
    }
    if (held >= 0) {
      depth_ = held;
    } else {
      // Entries 2 to 39 shift down to 1 to 38, which drops entry 1 and keeps entry 0. Depth stays
      // 39, and that slot receives `to`.
      std::copy(entries_.begin() + 2, entries_.end(), entries_.begin() + 1);
    }
  }
  Record(to);
  return depth_;
}

// Only the depth moves; the abandoned entry above stays in the array until a later Record
// overwrites it.
bool NavigationHistory::Ascend() {
  if (depth_ == 0) return false;
  --depth_;
  return true;
}

std::optional<int> OpenSubPage(const ParameterStore& store, NavigationHistory& history, int code,
                               int shownPage) {
  const int page = LinkTarget(store, code, shownPage);
  if (page == 0) return std::nullopt;
  const int opened = OpeningCode(page);
  // Rebuilding the code keeps only the page and index bytes. For example, 0x30107 is recorded as
  // 0x107, page 1 with index 7.
  history.Descend(ItemCode(PageOfCode(code), IndexOfCode(code)), opened);
  return opened;
}

PixelRect FrameRect(TransitionState state, int step, PixelRect tile, PixelRect band) {
  // The weights of the tile and of the band; the sum is taken before truncating toward zero.
  const bool opening = state == TransitionState::kOpening;
  // The two weights always sum to 10. Opening step 1 gives the tile and step 11 the band, and
  // closing runs the other way. For example, with tile.left 100 and band.left 0, opening step 6
  // gives (100*5 + 0*5) / 10 = 50.
  const int a = opening ? 11 - step : step - 1;
  const int b = opening ? step - 1 : 11 - step;
  const auto mix = [&](int t, int f) { return (t * a + f * b) / 10; };
  return {mix(tile.left, band.left), mix(tile.top, band.top), mix(tile.width, band.width),
          mix(tile.height, band.height)};
}

BlindFrame AnimateTransition(TransitionState state, int& step, PixelRect tile, PixelRect band) {
  BlindFrame frame;
  // In the ended frame, every blind keeps a zero rectangle and is hidden.
  if (step == 0) {
    frame.ended = true;
    return frame;
  }
  const PixelRect r = FrameRect(state, step, tile, band);
  if (state == TransitionState::kOpening) {
    frame.blinds[0] = r;
    frame.visible = {true, false, false, false};
  } else {
    // The four closing blinds cover the band around r and leave r itself open. The left and right
    // blinds span the band's full height, while the ones above and below span only r's width.
    const int right = r.left + r.width;
    const int bottom = r.top + r.height;
    frame.blinds[0] = {0, 0, r.left, band.height};                      // left
    frame.blinds[1] = {r.left, 0, r.width, r.top};                      // above
    frame.blinds[2] = {r.left, bottom, r.width, band.height - bottom};  // below
    frame.blinds[3] = {right, 0, band.width - right, band.height};      // right
    frame.visible = {true, true, true, true};
  }
  // Steps 1 to 10 advance, and step 11 sets 0, so the next call returns the ended frame.
  step = step <= 10 ? step + 1 : 0;
  return frame;
}

void Navigator::StartOpening(int code) {
  transitionCode = code;
  // The back button later closes on this same tile's rectangle.
  openedCode = code;
  state = TransitionState::kOpening;
  step = 1;
}

bool Navigator::StartClosing() {
  transitionCode = openedCode;
  if (!history.Ascend()) return false;
  state = TransitionState::kClosing;
  step = 1;
  return true;
}

// The state is reset before the return value is chosen, so a second call returns kNothing.
TransitionEnd EndTransition(Navigator& navigator) {
  const TransitionState was = navigator.state;
  navigator.state = TransitionState::kIdle;
  if (was == TransitionState::kOpening) return TransitionEnd::kOpenSubPage;
  if (was == TransitionState::kClosing) return TransitionEnd::kBuildPage;
  return TransitionEnd::kNothing;
}

}  // namespace lxa::menu
