// Moving between menu pages: the history of item codes with its depth, following a tile's link,
// the transition played on the tile band with its four blinds, and the click rule of a tile.
// Plain C++; the simulator window runs the timers and applies the frames.
#pragma once

#include <array>
#include <optional>

#include "menu/model/menu_model.h"
#include "menu/simulator/menu_pages.h"
#include "menu/simulator/page_layout.h"

namespace lxa::menu {

inline constexpr int kHistorySize = 40;

// Entry `depth` is the page on show with its selected tile; each entry below it is the tile from
// which the next page was opened.
class NavigationHistory {
 public:
  // Depth 0, entry 0 the opening code of page 1.
  NavigationHistory();

  int Depth() const { return depth_; }
  int Entry(int index) const;
  int Current() const { return entries_[static_cast<std::size_t>(depth_)]; }
  const std::array<int, kHistorySize>& Entries() const { return entries_; }

  // The page on show is recorded (every page build).
  void Record(int code) { entries_[static_cast<std::size_t>(depth_)] = code; }
  // The tile `from` opened the page of `to`; returns the depth `to` is recorded at. The history
  // never grows past its 40 entries: a move that would go deeper returns to the entry that already
  // holds the page of `to`, and where none does, the oldest entries after the first give way.
  int Descend(int from, int to);
  // One step back; false at depth 0.
  bool Ascend();

 private:
  std::array<int, kHistorySize> entries_{};
  int depth_ = 0;
};

// Following the link of the tile `code` while `shownPage` is on show: records the move in the
// history and returns the code of the page to build, or nothing when the tile leads nowhere.
std::optional<int> OpenSubPage(const ParameterStore& store, NavigationHistory& history, int code,
                               int shownPage);

// ---------------------------------------------------------------------------------------------
// Transition

enum class TransitionState { kIdle = 0, kOpening = 1, kClosing = 2 };

inline constexpr int kTransitionFrames = 11;  // steps 1 to 11 draw; step 0 ends it

// The black rectangle of a frame: the tile's rectangle weighted against the whole band's by the
// step, growing from the tile to the band when opening and back when closing.
PixelRect FrameRect(TransitionState state, int step, PixelRect tile, PixelRect band);

struct BlindFrame {
  bool ended = false;                 // step 0: every blind hidden and brought to the front
  std::array<PixelRect, 4> blinds{};  // Blind1Panel to Blind4Panel
  std::array<bool, 4> visible{};
};

// One frame at `step`: where the four blinds go. Advances `step` (to 0 after 11).
BlindFrame AnimateTransition(TransitionState state, int& step, PixelRect tile, PixelRect band);

// The state of the tile band's navigation between the window's events: the history, the
// transition and the codes that the window's controls carry as tags.
struct Navigator {
  NavigationHistory history;
  TransitionState state = TransitionState::kIdle;
  int step = 0;
  int pressedCode = 0;     // tag of the hold timer: the tile the button went down on
  int transitionCode = 0;  // tag of the transition timer: the tile whose rectangle it uses
  int openedCode = 0;      // tag of the back button: the tile last opened

  // A double click on a tile, or the hold timer firing for the pressed tile: opening from step 1.
  void StartOpening(int code);
  // The back button: closing from step 1 one level up; false (and nothing) at depth 0.
  bool StartClosing();
};

// What the transition leads to once its last frame is drawn.
enum class TransitionEnd { kNothing, kOpenSubPage, kBuildPage };
// Ends the transition: the state becomes idle; opening follows the tile's link, closing builds
// the page of the history's current entry.
TransitionEnd EndTransition(Navigator& navigator);

// ---------------------------------------------------------------------------------------------
// Clicks

// The mouse rule of a tile. The toolkit reports a double click as press, release, double click
// and release: the first release is a click, the double click opens, and the release that ends
// the double click is no second click.
class ClickTracker {
 public:
  void Press() { doubleClick_ = false; }
  void DoubleClick() { doubleClick_ = true; }
  // True when this release is a click (it ended an ordinary press inside the control).
  bool Release(bool inside) {
    const bool click = inside && !doubleClick_;
    doubleClick_ = false;
    return click;
  }

 private:
  bool doubleClick_ = false;
};

}  // namespace lxa::menu
