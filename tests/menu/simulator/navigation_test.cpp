// History, links, transition frames and the click rule, without a window.
#include "menu/simulator/navigation.h"

#include <gtest/gtest.h>

#include <ostream>

#include "menu/model/menu_model.h"
#include "menu/simulator/menu_pages.h"

namespace lxa::menu {

inline void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << ")";
}

namespace {

constexpr PixelRect kBand{0, 0, 920, 200};

class Navigation : public ::testing::Test {
 protected:
  void SetUp() override { LoadParameterDefaults(store); }

  // What the transition timer does from the frame of `step` on until the transition ends; returns
  // the number of ticks it took.
  int RunTransition(PixelRect tile) {
    int ticks = 0;
    while (navigator.state != TransitionState::kIdle && ticks < 100) {
      ++ticks;
      const BlindFrame frame = AnimateTransition(navigator.state, navigator.step, tile, kBand);
      if (!frame.ended) continue;
      switch (EndTransition(navigator)) {
        case TransitionEnd::kOpenSubPage:
          if (auto next =
                  OpenSubPage(store, navigator.history, navigator.transitionCode, shownPage)) {
            Build(*next);
          }
          break;
        case TransitionEnd::kBuildPage:
          Build(navigator.history.Current());
          break;
        case TransitionEnd::kNothing:
          break;
      }
    }
    return ticks;
  }
  void Build(int code) {
    navigator.history.Record(code);
    shownPage = PageOfCode(code);
  }

  ParameterStore store;
  Navigator navigator;
  int shownPage = 1;
};

TEST_F(Navigation, OpenAPageAndGoBack) {
  EXPECT_EQ(navigator.history.Depth(), 0);
  EXPECT_EQ(navigator.history.Current(), 0x100);

  navigator.StartOpening(ItemCode(1, 2));  // Farbe °K, link to page 2
  EXPECT_EQ(navigator.state, TransitionState::kOpening);
  EXPECT_EQ(navigator.openedCode, 0x102);
  EXPECT_EQ(RunTransition({380, 20, 160, 160}), 12);
  EXPECT_EQ(shownPage, 2);
  EXPECT_EQ(navigator.history.Depth(), 1);
  EXPECT_EQ(navigator.history.Entry(0), 0x102);
  EXPECT_EQ(navigator.history.Entry(1), 0x200);

  ASSERT_TRUE(navigator.StartClosing());
  EXPECT_EQ(navigator.state, TransitionState::kClosing);
  EXPECT_EQ(navigator.transitionCode, 0x102);
  EXPECT_EQ(navigator.history.Depth(), 0);
  EXPECT_EQ(RunTransition({380, 20, 160, 160}), 12);
  EXPECT_EQ(shownPage, 1);
  EXPECT_EQ(navigator.history.Current(), 0x102);  // page 1 with the tile it was left by

  // Back at depth 0: nothing, and no transition.
  navigator.step = 0;
  EXPECT_FALSE(navigator.StartClosing());
  EXPECT_EQ(navigator.state, TransitionState::kIdle);
  EXPECT_EQ(navigator.step, 0);
}

TEST_F(Navigation, TriggerLinks) {
  struct Case {
    int code;
    int shown;
    int item, value;
    int target;
  } cases[] = {
      {ItemCode(1, 3), 1, 119, 0, 0},  // no page is triggered by scaling 0
      {ItemCode(1, 3), 1, 119, 1, 7},  // Zoom 1
      {ItemCode(1, 3), 1, 119, 2, 8},  // Zoom 2
      {ItemCode(1, 3), 1, 119, 6, 9},  // 1:1
      {ItemCode(1, 4), 1, 70, 2, 0},   // no page has the format as its trigger
      {ItemCode(1, 0), 1, 1, 13, 0},   // no link
      {ItemCode(1, 2), 1, 33, 5, 2},   // a plain link
      {ItemCode(2, 0), 2, 33, 1, 10},
      {ItemCode(10, 0), 10, 33, 1, 0},  // the matching page is the one shown
      {ItemCode(10, 0), 10, 33, 72, 11},
      {ItemCode(11, 0), 11, 33, 1, 10},
      {ItemCode(2, 4), 2, 45, 9, 12},
      {ItemCode(12, 1), 12, 45, 9, 0},  // the small-tile mark: no page has item 615 as trigger
      {ItemCode(1, 9), 1, 33, 0, 0},    // past the page's end
  };
  for (const Case& c : cases) {
    WriteItemValue(store, c.item, c.value);
    EXPECT_EQ(LinkTarget(store, c.code, c.shown), c.target)
        << std::hex << c.code << std::dec << " " << c.value;
  }
}

TEST_F(Navigation, ALinkToNowhereChangesNothing) {
  navigator.StartOpening(ItemCode(1, 3));  // scaling 0: no page
  EXPECT_EQ(RunTransition({560, 20, 160, 160}), 12);
  EXPECT_EQ(shownPage, 1);
  EXPECT_EQ(navigator.history.Depth(), 0);
  EXPECT_EQ(navigator.history.Current(), 0x100);
}

TEST_F(Navigation, HistoryNeverOverflows) {
  // Pages 10 and 11 open each other from their first tile whenever the colour temperature
  // changes between 1 and 72: 50 moves go far deeper than the 40 entries.
  navigator.history.Descend(ItemCode(1, 2), OpeningCode(2));
  shownPage = 2;
  int value = 1;
  for (int move = 0; move < 50; ++move) {
    WriteItemValue(store, 33, value);
    const int from = ItemCode(shownPage, 0);
    const auto next = OpenSubPage(store, navigator.history, from, shownPage);
    ASSERT_TRUE(next.has_value()) << move;
    Build(*next);
    EXPECT_EQ(shownPage, value == 1 ? 10 : 11);
    EXPECT_LT(navigator.history.Depth(), kHistorySize);
    value = value == 1 ? 72 : 1;
  }
  EXPECT_GE(navigator.history.Depth(), 38);
  // The way back still leads through page 2 to page 1.
  EXPECT_EQ(navigator.history.Entry(0), 0x102);
  EXPECT_EQ(navigator.history.Entry(1), 0x200);
  for (int d = 2; d <= navigator.history.Depth(); ++d) {
    const int page = PageOfCode(navigator.history.Entry(d));
    EXPECT_TRUE(page == 10 || page == 11) << d;
    EXPECT_NE(page, PageOfCode(navigator.history.Entry(d - 1))) << d;
  }
  while (navigator.history.Ascend()) {
  }
  EXPECT_EQ(navigator.history.Current(), 0x102);
}

TEST(History, AFullHistoryWithoutTheTargetGivesWayAtItsOldEnd) {
  NavigationHistory history;
  for (int d = 1; d < kHistorySize; ++d)
    history.Descend(ItemCode(2, d % 8), ItemCode(3 + d % 2, 0));
  ASSERT_EQ(history.Depth(), kHistorySize - 1);
  const int first = history.Entry(0);
  const int second = history.Entry(2);
  EXPECT_EQ(history.Descend(ItemCode(4, 1), OpeningCode(12)), kHistorySize - 1);
  EXPECT_EQ(history.Entry(0), first);
  EXPECT_EQ(history.Entry(1), second);
  EXPECT_EQ(history.Current(), OpeningCode(12));
  EXPECT_EQ(history.Entry(kHistorySize - 2), ItemCode(4, 1));
}

TEST(Transition, FramesOfOpeningAndClosing) {
  const PixelRect tile{380, 20, 160, 160};  // tile 2 of page 1
  int step = 6;
  const BlindFrame six = AnimateTransition(TransitionState::kOpening, step, tile, kBand);
  EXPECT_FALSE(six.ended);
  EXPECT_EQ(six.blinds[0], (PixelRect{190, 10, 540, 180}));
  EXPECT_EQ(six.visible, (std::array<bool, 4>{true, false, false, false}));
  EXPECT_EQ(step, 7);

  EXPECT_EQ(FrameRect(TransitionState::kOpening, 1, tile, kBand), tile);
  EXPECT_EQ(FrameRect(TransitionState::kOpening, 11, tile, kBand), kBand);
  EXPECT_EQ(FrameRect(TransitionState::kClosing, 1, tile, kBand), kBand);
  EXPECT_EQ(FrameRect(TransitionState::kClosing, 11, tile, kBand), tile);
  // Sums are truncated once: 37 * 3 / 10 + 53 * 7 / 10 = 48.2.
  EXPECT_EQ(FrameRect(TransitionState::kOpening, 8, {37, 0, 0, 0}, {53, 0, 0, 0}).left, 48);

  // Closing: everything but the frame rectangle is black; at its first frame nothing is.
  step = 1;
  const BlindFrame first = AnimateTransition(TransitionState::kClosing, step, tile, kBand);
  for (const PixelRect& b : first.blinds) EXPECT_EQ(b.width * b.height, 0);
  step = 11;
  const BlindFrame last = AnimateTransition(TransitionState::kClosing, step, tile, kBand);
  EXPECT_EQ(last.blinds[0], (PixelRect{0, 0, 380, 200}));
  EXPECT_EQ(last.blinds[1], (PixelRect{380, 0, 160, 20}));
  EXPECT_EQ(last.blinds[2], (PixelRect{380, 180, 160, 20}));
  EXPECT_EQ(last.blinds[3], (PixelRect{540, 0, 380, 200}));
  EXPECT_EQ(last.visible, (std::array<bool, 4>{true, true, true, true}));
  EXPECT_EQ(step, 0);
  EXPECT_TRUE(AnimateTransition(TransitionState::kClosing, step, tile, kBand).ended);
}

TEST(Transition, ANewStartRestartsIt) {
  Navigator navigator;
  navigator.history.Descend(0x102, 0x200);
  navigator.StartOpening(0x201);
  navigator.step = 7;
  ASSERT_TRUE(navigator.StartClosing());
  EXPECT_EQ(navigator.state, TransitionState::kClosing);
  EXPECT_EQ(navigator.step, 1);
  EXPECT_EQ(navigator.transitionCode, 0x201);  // the tile last opened
  navigator.StartOpening(0x203);
  EXPECT_EQ(navigator.state, TransitionState::kOpening);
  EXPECT_EQ(navigator.step, 1);
}

TEST(Clicks, ADoubleClickIsOneClickAndOneDoubleClick) {
  struct Case {
    const char* events;  // p press, r release inside, o release outside, d double click
    int clicks;
  } cases[] = {
      {"pr", 1}, {"po", 0}, {"prdr", 1}, {"prdrprdr", 2}, {"prdo", 1}, {"dr", 0}, {"prpr", 2},
  };
  for (const Case& c : cases) {
    ClickTracker tracker;
    int clicks = 0;
    for (const char* e = c.events; *e; ++e) {
      if (*e == 'p') tracker.Press();
      if (*e == 'd') tracker.DoubleClick();
      if (*e == 'r' || *e == 'o') clicks += tracker.Release(*e == 'r');
    }
    EXPECT_EQ(clicks, c.clicks) << c.events;
  }
}

}  // namespace
}  // namespace lxa::menu
