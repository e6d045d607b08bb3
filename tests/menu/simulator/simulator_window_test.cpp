// The simulator window under the offscreen platform, driven by QTest events where a widget
// matters: its controls, what the tiles and choices do, the slider, the timers, the monitor list.
#include "menu/simulator/simulator_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QScrollBar>
#include <QTest>
#include <memory>

namespace lxa {
namespace {

using menu::ItemCode;

class SimulatorWindow : public ::testing::Test {
 protected:
  // A QApplication must exist before any widget is made. The process creates one only if none
  // exists and keeps it to the end, with static argc and argv because QApplication holds on to
  // them for its whole life.
  static void SetUpTestSuite() {
    if (!qApp) {
      static int argc = 1;
      static char name[] = "simulator_tests";
      static char* argv[] = {name, nullptr};
      new QApplication(argc, argv);
    }
  }
  void SetUp() override {
    // A new window for each test, so tile colours, history and store start from the defaults every
    // time.
    form = std::make_unique<TForm4>();
    // Ticks are run by hand where a test counts them.
    form->Timer2->stop();
  }

  // Gives the j-th item tile of the band, shown or hidden.
  TForm4::ItemTile& Tile(int j) { return form->itemTiles[static_cast<std::size_t>(j)]; }
  QRgb TileColour(int j) { return Tile(j).panel->Colour(); }
  // What the toolkit delivers for a double click: press, release, double click, release.
  static void DoubleClick(QWidget* w) {
    const QPoint at = w->rect().center();
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
  }
  static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
  // Calls the tick handler directly, one step of a transition per call: twelve complete one, and
  // six stop at its middle frame.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) form->Timer2Timer();
  }
  // Polls in 10 millisecond slices of event processing, and checks once more after the timeout, so
  // a condition met at the last moment still counts.
  static bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
  }

  std::unique_ptr<TForm4> form;
};

// Maroon marks the selected tile or choice, grey marks the others, and light blue marks the
// monitor entry under the mouse.
constexpr QRgb kMaroon = qRgb(128, 0, 0);
constexpr QRgb kGrey = qRgb(128, 128, 128);
constexpr QRgb kLightBlue = qRgb(128, 128, 255);
constexpr QRgb kWhite = qRgb(255, 255, 255);

TEST_F(SimulatorWindow, CreationBuildsEveryControlHidden) {
  // A window of its own, because the fixture's window has already had Timer2 stopped.
  TForm4 fresh;
  EXPECT_EQ(fresh.objectName(), QStringLiteral("Form4"));
  EXPECT_EQ(fresh.windowTitle(), QStringLiteral("Form4"));
  EXPECT_FALSE(fresh.isVisible());
  EXPECT_TRUE(fresh.windowState() & Qt::WindowMaximized);
  // Timer2 runs from creation, while Timer1 stays idle until a tile is pressed and held.
  EXPECT_TRUE(fresh.Timer2->isActive());
  EXPECT_EQ(fresh.Timer2->interval(), 25);
  EXPECT_FALSE(fresh.Timer1->isActive());
  EXPECT_EQ(fresh.Timer1->interval(), 200);

  // A width of -1 means only the position is checked, for labels whose size follows their text.
  struct Control {
    const char* name;
    const char* parent;
    QRect geometry;
  } controls[] = {
      {"HeaderPanel", "Form4", {152, 473, 920, 73}},  // widened by the first page
      {"Label1", "HeaderPanel", {33, 5, -1, -1}},
      {"btnZurueck", "HeaderPanel", {810, 15, 53, 47}},
      {"btnExit", "HeaderPanel", {860, 9, 60, 53}},
      {"TestPanel", "Form4", {153, 541, 920, 200}},
      {"Blind1Panel", "TestPanel", {33, 108, 169, 17}},
      {"Blind4Panel", "TestPanel", {33, 177, 169, 17}},
      {"DetailsPanel", "Form4", {152, 741, 920, 200}},  // the home view
      {"DetailValue", "DetailsPanel", {49, 12, -1, -1}},
      {"DetailLabel", "DetailsPanel", {1, 0, -1, -1}},
      {"PaintBox1", "DetailsPanel", {0, 0, 920, 200}},
      {"DetailSlider", "DetailsPanel", {225, 24, 177, 45}},
      {"Panel", "Form4", {40, 359, 49, 17}},
      {"Panel1", "Form4", {893, 488, 60, 83}},
      {"Panel2", "Form4", {824, 383, 185, 41}},
      {"Label3", "Form4", {1112, 397, -1, -1}},
      {"Label6", "Form4", {1007, 378, -1, -1}},
      {"Shape1", "Form4", {888, 464, 65, 33}},
      {"PaintBox2", "Form4", {8, 25, 1081, 328}},
      {"PaintBox3", "Form4", {920, 374, 169, 50}},
      {"ScrollBox1", "Form4", {1072, 473, 293, 473}},
  };
  for (const Control& c : controls) {
    auto* w = fresh.findChild<QWidget*>(QString::fromLatin1(c.name));
    ASSERT_NE(w, nullptr) << c.name;
    // The window's controls stand on its client area, which scrolls in a small window.
    const QWidget* parent = w->parentWidget() == fresh.ClientArea ? &fresh : w->parentWidget();
    EXPECT_EQ(parent->objectName(), QString::fromLatin1(c.parent)) << c.name;
    EXPECT_EQ(w->pos(), c.geometry.topLeft()) << c.name;
    if (c.geometry.width() >= 0) {
      EXPECT_EQ(w->size(), c.geometry.size()) << c.name;
    }
  }
  EXPECT_EQ(fresh.HeaderPanel->Colour(), kMaroon);
  EXPECT_EQ(fresh.TestPanel->Colour(), kWhite);
  EXPECT_EQ(fresh.DetailsPanel->Colour(), qRgb(0, 0, 0));
  EXPECT_EQ(fresh.palette().color(QPalette::Window), QColor(32, 32, 32));
  EXPECT_EQ(fresh.Label1->font().pixelSize(), 32);
  EXPECT_EQ(fresh.Label6->text(), QStringLiteral("55\""));
  EXPECT_TRUE(fresh.Panel->isHidden());
  for (TForm4::TPanel* blind : fresh.BlindPanels) EXPECT_TRUE(blind->isHidden());

  // Page 1 on the band, the home view below it, no way back.
  for (int j = 0; j < menu::kItemTileCount; ++j) {
    // Only the first five item tiles show, since page 1 has five entries, and all of them belong
    // to the band.
    EXPECT_EQ(fresh.itemTiles[j].panel->isHidden(), j >= 5) << j;
    EXPECT_EQ(fresh.itemTiles[j].panel->parentWidget(), fresh.TestPanel);
  }
  // Choice tiles live on the details panel and stay hidden until a detail with choices opens.
  for (const TForm4::ChoiceTile& c : fresh.choiceTiles) {
    EXPECT_TRUE(c.panel->isHidden());
    EXPECT_EQ(c.panel->parentWidget(), fresh.DetailsPanel);
  }
  EXPECT_TRUE(fresh.btnZurueck->isHidden());
  EXPECT_FALSE(fresh.PaintBox1->isHidden());
  EXPECT_TRUE(fresh.DetailLabel->isHidden());
  EXPECT_TRUE(fresh.DetailSlider->isHidden());
  // History starts at 0x100, page 1 with its first tile.
  EXPECT_EQ(fresh.Navigation().history.Current(), 0x100);
  EXPECT_EQ(fresh.Store().Word(77), 15);  // the defaults are loaded
  // The chart bitmaps are ready at creation, before any paint.
  EXPECT_FALSE(fresh.Charts().Bitmap(ChartId::CIEDiagramxy).isNull());
}

TEST_F(SimulatorWindow, TilesCarryTheirPageAndMore) {
  EXPECT_EQ(Tile(0).value->text(), QStringLiteral("Testbild"));
  EXPECT_EQ(Tile(1).value->text(), QStringLiteral("  15"));
  EXPECT_EQ(Tile(2).value->text(), QStringLiteral("Nativ"));
  EXPECT_EQ(Tile(2).caption->text(), QStringLiteral("Farbe °K"));
  for (int j = 0; j < 5; ++j) {
    // Large tiles stand 180 pixels apart from x 20, as the layout rules give.
    EXPECT_EQ(Tile(j).panel->geometry(), QRect(20 + 180 * j, 20, 160, 160));
    EXPECT_EQ(Tile(j).more->isHidden(), j < 2) << j;
    // The panel and its more label carry the same item code as their tag, so a click on either
    // finds the same item.
    EXPECT_EQ(TagOf(Tile(j).panel), 0x100 + j);
    EXPECT_EQ(TagOf(Tile(j).more), 0x100 + j);
    EXPECT_EQ(TileColour(j), j == 0 ? kMaroon : kGrey);
  }
  EXPECT_EQ(Tile(2).more->text(), QStringLiteral("mehr"));
  // The large more label stands at (120, 140) inside the tile, and the value label spans the whole
  // 160 pixel width from top 50.
  EXPECT_EQ(Tile(2).more->pos(), QPoint(120, 140));
  EXPECT_EQ(Tile(2).value->geometry().left(), 0);
  EXPECT_EQ(Tile(2).value->geometry().top(), 50);
  EXPECT_EQ(Tile(2).value->width(), 160);

  // BuildPage reuses the same tile widgets: page 2 places tile 5 in the small block, and hides
  // tile 8 because page 2 has only eight entries.
  form->BuildPage(form->TestPanel, ItemCode(2, 0));
  EXPECT_EQ(Tile(5).panel->geometry(), QRect(830, 20, 70, 70));
  EXPECT_EQ(Tile(7).more->pos(), QPoint(45, 55));
  EXPECT_EQ(Tile(7).value->width(), 70);
  EXPECT_TRUE(Tile(8).panel->isHidden());
  EXPECT_TRUE(Tile(5).more->isHidden());
}

TEST_F(SimulatorWindow, TheSixLabelStyles) {
  // kSame marks a field the style does not set. Each label starts at (9, 7) with a 23 pixel serif
  // font, so a field left alone shows that start value.
  constexpr int kSame = -1000;  // the label keeps what it had
  constexpr int kStartTop = 7, kStartLeft = 9;
  constexpr Qt::Alignment kStartAlign = Qt::AlignLeft | Qt::AlignTop;
  struct Case {
    int style;
    int top, left, width, fontHeight;
    Qt::Alignment alignment;
    bool autoSize;
  } cases[] = {
      {-1, kSame, kSame, kSame, kSame, kStartAlign, true},
      {0, 0, kSame, kSame, 16, kStartAlign, true},
      {1, 50, 0, 160, 32, Qt::AlignHCenter | Qt::AlignTop, false},
      {2, 140, 120, kSame, 12, Qt::AlignRight | Qt::AlignTop, true},
      {3, kSame, 0, 160, 32, Qt::AlignHCenter | Qt::AlignTop, false},
      {4, 28, 0, 70, 12, Qt::AlignHCenter | Qt::AlignTop, false},
      {5, 55, 45, kSame, 10, Qt::AlignRight | Qt::AlignTop, true},
  };
  for (const Case& c : cases) {
    TForm4::TPanel panel;
    // The panel owns the label and deletes it at the end of each case.
    auto* label = new TForm4::TLabel(&panel);  // automatic size on, as a new label has it
    label->move(kStartLeft, kStartTop);
    QFont start(QStringLiteral("DejaVu Serif"));
    start.setPixelSize(23);
    label->setFont(start);
    // Only the text before the tab is shown, whatever the style.
    form->StyleLabel(label, "Wert\tValue", c.style);

    EXPECT_EQ(label->text(), QStringLiteral("Wert")) << c.style;
    EXPECT_EQ(label->y(), c.top == kSame ? kStartTop : c.top) << c.style;
    EXPECT_EQ(label->x(), c.left == kSame ? kStartLeft : c.left) << c.style;
    // A width the style leaves alone follows the text while the automatic size stays on.
    const int textWidth = QFontMetrics(label->font()).horizontalAdvance(label->text());
    EXPECT_EQ(label->width(), c.width == kSame ? textWidth : c.width) << c.style;
    EXPECT_EQ(label->font().pixelSize(), c.fontHeight == kSame ? 23 : c.fontHeight) << c.style;
    // Style -1 leaves the font as it was, while every other style sets its own family.
    EXPECT_EQ(label->font().family(),
              c.style == -1 ? QStringLiteral("DejaVu Serif") : QStringLiteral("Segoe UI"))
        << c.style;
    if (c.style != -1) {
      EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(kWhite)) << c.style;
    }
    EXPECT_EQ(label->alignment(), c.alignment) << c.style;
    EXPECT_EQ(label->AutoSize(), c.autoSize) << c.style;
  }
}

TEST_F(SimulatorWindow, EveryCaptionStaysInsideItsTile) {
  // Builds every page from 1 and checks that each visible caption and more label lies inside its
  // tile and its text does not run past the tile's right edge.
  for (int page = 1; page < menu::kPageCount; ++page) {
    form->BuildPage(form->TestPanel, ItemCode(page, 0));
    for (std::size_t j = 0; j < menu::PageEntries(page).size(); ++j) {
      const TForm4::ItemTile& t = form->itemTiles[j];
      const QRect inside = t.panel->rect();
      for (TForm4::TLabel* label : {t.caption, t.more}) {
        if (label->isHidden()) continue;
        const int textWidth = QFontMetrics(label->font()).horizontalAdvance(label->text());
        EXPECT_TRUE(inside.contains(label->geometry()))
            << page << "/" << j << " " << label->text().toStdString();
        EXPECT_LE(label->x() + textWidth, inside.width()) << page << "/" << j;
      }
      // The value text must fit the width its style gives the value label.
      const int valueWidth = QFontMetrics(t.value->font()).horizontalAdvance(t.value->text());
      EXPECT_LE(valueWidth, t.value->width())
          << page << "/" << j << " " << t.value->text().toStdString();
    }
  }
  // Choice labels of every list the pages offer.
  for (int code :
       {ItemCode(1, 0), ItemCode(1, 3), ItemCode(1, 4), ItemCode(2, 3), ItemCode(2, 4)}) {
    form->ShowItemDetail(code);
    for (int i = 0; i < form->ChoiceCount(); ++i) {
      const TForm4::TLabel* label = form->choiceTiles[i].label;
      // Each choice text must fit the 70 pixel choice tile.
      EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), 70)
          << label->text().toStdString();
    }
  }
  EXPECT_LE(QFontMetrics(form->Label1->font()).horizontalAdvance(form->Label1->text()), 282);
}

TEST_F(SimulatorWindow, ChoosingAnInput) {
  // A click on the value label opens the input detail, with two rows of choices and therefore a
  // height of 200.
  Click(Tile(0).value);
  ASSERT_EQ(form->ChoiceCount(), 20);
  EXPECT_EQ(form->DetailsPanel->height(), 200);
  // The details panel is tagged with the item code it shows.
  EXPECT_EQ(TagOf(form->DetailsPanel), 0x100);
  EXPECT_EQ(form->DetailLabel->text(), QStringLiteral("Eingang"));
  EXPECT_FALSE(form->DetailLabel->isHidden());
  EXPECT_TRUE(form->PaintBox1->isHidden());
  EXPECT_EQ(form->choiceTiles[0].label->text(), QStringLiteral("VGA1"));
  EXPECT_EQ(form->choiceTiles[19].panel->Colour(), kMaroon);  // TBG, key 13
  TForm4::ChoiceTile& dvi1 = form->choiceTiles[7];
  ASSERT_EQ(dvi1.label->text(), QStringLiteral("DVI1"));
  // DVI1 is choice 7 in the first row, at 20 + 7 * 90 = 650.
  EXPECT_EQ(dvi1.panel->geometry(), QRect(650, 20, 70, 70));

  // Clicking a choice writes its key and moves the maroon from TBG to DVI1. The band tile shows
  // the new value and stays selected.
  Click(dvi1.label);
  EXPECT_EQ(form->Store().Word(35) & 0xFF, 7);
  EXPECT_EQ(dvi1.panel->Colour(), kMaroon);
  EXPECT_EQ(form->choiceTiles[19].panel->Colour(), kGrey);
  EXPECT_EQ(Tile(0).value->text(), QStringLiteral("DVI 1"));
  EXPECT_EQ(TileColour(0), kMaroon);
}

TEST_F(SimulatorWindow, GammaAndColourTemperatureDetails) {
  form->BuildPage(form->TestPanel, ItemCode(2, 0));
  // Clicking a tile selects it and deselects the tile selected before.
  Click(Tile(3).panel);  // Gamma: 27 rows
  EXPECT_EQ(form->ChoiceCount(), 27);
  EXPECT_EQ(form->choiceTiles[26].panel->geometry(), QRect(560, 200, 70, 70));
  EXPECT_EQ(form->DetailsPanel->height(), 200);
  EXPECT_TRUE(form->DetailSlider->isHidden());
  EXPECT_EQ(TileColour(3), kMaroon);
  EXPECT_EQ(TileColour(0), kGrey);

  // A caption click opens the colour temperature, a row detail, so the choice tiles hide and the
  // slider shows.
  Click(Tile(0).caption);  // Farbe °K: 73 rows, a slider over them
  EXPECT_EQ(form->ChoiceCount(), 0);
  EXPECT_FALSE(form->DetailSlider->isHidden());
  EXPECT_EQ(form->DetailSlider->minimum(), 0);
  EXPECT_EQ(form->DetailSlider->maximum(), 72);
  EXPECT_EQ(form->DetailsPanel->height(), 80);
  for (const TForm4::ChoiceTile& c : form->choiceTiles) EXPECT_TRUE(c.panel->isHidden());
  // One step moves to row 1, whose key 1 is written and shown as "User" in both the detail and the
  // tile.
  form->DetailSlider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(menu::ReadItemValue(form->Store(), 33), 1);
  EXPECT_EQ(form->DetailValue->text(), QStringLiteral("User"));
  EXPECT_EQ(Tile(0).value->text(), QStringLiteral("User"));
}

TEST_F(SimulatorWindow, OpeningADetailWritesNothing) {
  form->Store().SetWord(54, 600);  // brightness beyond the slider's 511
  const menu::ParameterStore before = form->Store();
  form->BuildPage(form->TestPanel, ItemCode(2, 0));
  Click(Tile(1).panel);
  EXPECT_FALSE(form->DetailSlider->isHidden());
  // The slider shows 511, clamped, while the text keeps the stored 600, and nothing is written.
  EXPECT_EQ(form->DetailSlider->value(), 511);
  EXPECT_EQ(form->DetailValue->text(), QStringLiteral(" 600"));
  EXPECT_EQ(form->Store().words, before.words);
  // Switching details moves the slider to the other item's range and position, and that change
  // must not be written back.
  Click(Tile(0).panel);  // another slider: the old one's position changes on the way
  Click(Tile(1).panel);
  EXPECT_EQ(form->Store().words, before.words);

  // A step counts from the slider's clamped 511, not from the stored 600, so 510 is written.
  form->DetailSlider->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(form->Store().Word(54), 510);
  EXPECT_EQ(Tile(1).value->text(), QStringLiteral(" 510"));
}

TEST_F(SimulatorWindow, FlagsToggleOncePerClickAndDoubleClick) {
  form->BuildPage(form->TestPanel, ItemCode(2, 0));
  // Tile 6 of page 2 holds item 24, a flag in bit 11 of word 36, so each toggle XORs 0x0800.
  TForm4::ItemTile& sw = Tile(6);  // item 24, bit 11 of word 36
  const std::int16_t start = form->Store().Word(36);
  Click(sw.panel);
  EXPECT_EQ(form->Store().Word(36), start ^ 0x0800);
  EXPECT_EQ(sw.value->text(), QStringLiteral("1"));
  // A flag opens no detail, so the details panel shrinks to 0.
  EXPECT_EQ(form->DetailsPanel->height(), 0);
  Click(sw.caption);
  EXPECT_EQ(form->Store().Word(36), start);
  EXPECT_EQ(sw.value->text(), QStringLiteral("0"));

  // The four events of a double click must toggle the flag once in total, and they also start an
  // opening transition.
  DoubleClick(sw.value);
  EXPECT_EQ(form->Store().Word(36), start ^ 0x0800);  // once, not twice nor never
  EXPECT_EQ(form->Navigation().state, menu::TransitionState::kOpening);
  Ticks(12);  // no link: the transition plays and the page stays
  EXPECT_EQ(form->ShownPage(), 2);
  EXPECT_EQ(form->Navigation().state, menu::TransitionState::kIdle);
  EXPECT_EQ(form->Store().Word(36), start ^ 0x0800);
}

TEST_F(SimulatorWindow, ItemWithAnEmptyRangeOpensNothing) {
  // A value of 6 in word 68 makes the scaling tile open page 9.
  form->Store().SetWord(68, 6);  // scaling 1:1
  DoubleClick(Tile(3).panel);
  Ticks(12);
  ASSERT_EQ(form->ShownPage(), 9);
  // Item 129 has a range of 0 to 0, so it gets neither slider nor choices, and the panel height is
  // 0.
  Click(Tile(0).panel);  // item 129: range 0 to 0
  EXPECT_TRUE(form->DetailSlider->isHidden());
  EXPECT_EQ(form->ChoiceCount(), 0);
  EXPECT_EQ(form->DetailsPanel->height(), 0);
}

TEST_F(SimulatorWindow, OpenAndGoBackWithTransitions) {
  // Tile 2 has a link, so a double click opens page 2 through a transition of twelve ticks.
  DoubleClick(Tile(2).panel);  // Farbe °K, link to page 2
  Ticks(6);
  EXPECT_FALSE(form->BlindPanels[0]->isHidden());
  // The blind grows around the tile's centre: tile 2 spans (380, 20, 160, 160) with centre (460,
  // 100), and the frame 6 rect of 540 by 180 at (190, 10) has the same centre.
  EXPECT_EQ(form->BlindPanels[0]->geometry(), QRect(190, 10, 540, 180));  // frame 6
  EXPECT_TRUE(form->BlindPanels[1]->isHidden());
  Ticks(6);
  EXPECT_EQ(form->ShownPage(), 2);
  EXPECT_EQ(TileColour(0), kMaroon);
  for (TForm4::TPanel* blind : form->BlindPanels) EXPECT_TRUE(blind->isHidden());
  // History now holds the tile that was opened from, 0x102, and the new page's first code, 0x200,
  // at depth 1.
  EXPECT_EQ(form->Navigation().history.Depth(), 1);
  EXPECT_EQ(form->Navigation().history.Entry(0), 0x102);
  EXPECT_EQ(form->Navigation().history.Entry(1), 0x200);
  EXPECT_FALSE(form->btnZurueck->isHidden());
  EXPECT_EQ(form->btnZurueck->x(), 810);

  // Going back pops history at once, at the start of the closing transition, and the page changes
  // only on the twelfth tick.
  Click(form->btnZurueck);
  EXPECT_EQ(form->Navigation().history.Depth(), 0);
  EXPECT_EQ(form->Navigation().state, menu::TransitionState::kClosing);
  Ticks(11);
  for (TForm4::TPanel* blind : form->BlindPanels) EXPECT_FALSE(blind->isHidden());
  Ticks(1);
  EXPECT_EQ(form->ShownPage(), 1);
  // Back on page 1, the tile the page was opened from is selected again.
  EXPECT_EQ(TileColour(2), kMaroon);
  EXPECT_TRUE(form->btnZurueck->isHidden());

  // At depth 0 the back handler starts no transition.
  form->btnZurueckClick();  // at depth 0: nothing
  EXPECT_EQ(form->Navigation().state, menu::TransitionState::kIdle);
}

TEST_F(SimulatorWindow, ADoubleClickOnTheArrowGoesBackOneLevel) {
  DoubleClick(Tile(2).panel);  // page 1 -> page 2
  Ticks(12);
  DoubleClick(Tile(1).panel);  // Helligkeit: page 2 -> page 3
  Ticks(12);
  ASSERT_EQ(form->ShownPage(), 3);
  ASSERT_EQ(form->Navigation().history.Depth(), 2);

  // The clicks inside a double click on the arrow must go back only one level, not two.
  DoubleClick(form->btnZurueck);
  EXPECT_EQ(form->Navigation().history.Depth(), 1);
  Ticks(12);
  EXPECT_EQ(form->ShownPage(), 2);
  EXPECT_EQ(TileColour(1), kMaroon);  // the tile page 3 was opened from
  EXPECT_FALSE(form->btnZurueck->isHidden());
}

TEST_F(SimulatorWindow, KeysReachNoValueOfAClosedDetail) {
  // The window must be shown and active so the key events sent below reach its widgets.
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  // Keys go where the toolkit sends them: to the focus, or to the window when none has it.
  auto press = [&](std::initializer_list<Qt::Key> keys) {
    for (Qt::Key key : keys) {
      QWidget* focus = QApplication::focusWidget();
      QTest::keyClick(focus ? focus : form.get(), key);
    }
  };
  // Every key that moves a slider, and Tab between them; each one is to leave the store alone.
  auto pressEverything = [&] {
    const menu::ParameterStore before = form->Store();
    const std::initializer_list<Qt::Key> moves = {Qt::Key_Left, Qt::Key_Right,    Qt::Key_Down,
                                                  Qt::Key_Up,   Qt::Key_PageUp,   Qt::Key_Home,
                                                  Qt::Key_Tab,  Qt::Key_PageDown, Qt::Key_End};
    // Twelve rounds, with Tab among the keys, carry the focus across many widgets. The ASSERT ends
    // the lambda at the first key that writes.
    for (int round = 0; round < 12; ++round) {
      for (Qt::Key key : moves) {
        press({key});
        ASSERT_TRUE(form->Store().words == before.words) << "key " << key << " in round " << round;
      }
    }
  };

  // Page 2, then page 10 through the colour temperature, where its slider is used by keys.
  form->BuildPage(form->TestPanel, ItemCode(2, 0));
  // Key 1 for item 33 makes its tile open page 10, as the trigger table gives.
  form->Store().SetWord(58, 1);  // User
  DoubleClick(Tile(0).panel);
  Ticks(12);
  ASSERT_EQ(form->ShownPage(), 10);
  Click(Tile(0).panel);
  form->DetailSlider->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(form->DetailSlider->hasFocus());
  // End moves the row slider to the last row and writes it, so the stored value is no longer 1.
  press({Qt::Key_End});
  const std::int32_t shown = menu::ReadItemValue(form->Store(), 33);
  ASSERT_NE(shown, 1);
  EXPECT_EQ(Tile(0).value->text().toStdString(), menu::FormatItemValue(form->Store(), 33));

  // Back on page 2: its tile shows the value set on page 10, and no key reaches the slider.
  form->btnZurueckClick();
  Ticks(12);
  ASSERT_EQ(form->ShownPage(), 2);
  EXPECT_EQ(Tile(0).value->text().toStdString(), menu::FormatItemValue(form->Store(), 33));
  pressEverything();
  EXPECT_EQ(menu::ReadItemValue(form->Store(), 33), shown);

  // A detail that closes on its own page: the flag of item 24 after the brightness slider.
  Click(Tile(1).panel);
  form->DetailSlider->setFocus(Qt::MouseFocusReason);
  Click(Tile(1).value);  // a click on the menu leaves the focus with the slider on show
  ASSERT_TRUE(form->DetailSlider->hasFocus());
  // Clicking a flag tile closes the open brightness detail while the slider still has focus, and
  // keys must not move the hidden slider.
  Click(Tile(6).panel);
  ASSERT_EQ(form->DetailsPanel->height(), 0);
  pressEverything();
}

TEST_F(SimulatorWindow, HoldingATileOpensItReleasingEarlyDoesNot) {
  // Real timers are needed here: a press starts Timer1, and Timer2 must run to play the
  // transition.
  form->Timer2->start();
  QWidget* tile = Tile(2).caption;
  QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_TRUE(form->Timer1->isActive());
  EXPECT_EQ(form->Navigation().pressedCode, 0x102);
  QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_FALSE(form->Timer1->isActive());
  // The 400 millisecond wait is longer than Timer1's 200 millisecond interval, so an early release
  // is shown to cancel the opening.
  QTest::qWait(400);
  EXPECT_EQ(form->Navigation().state, menu::TransitionState::kIdle);
  EXPECT_EQ(form->ShownPage(), 1);

  QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(2, 2));
  // Holding lets Timer1 fire, which starts the transition and stops Timer1.
  ASSERT_TRUE(WaitFor([&] { return form->Navigation().state != menu::TransitionState::kIdle; }));
  EXPECT_FALSE(form->Timer1->isActive());
  QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_TRUE(WaitFor([&] { return form->ShownPage() == 2; }));
}

TEST_F(SimulatorWindow, TriggerPages) {
  struct Case {
    int word;
    std::int16_t value;
    int page;
  } cases[] = {{68, 0, 1}, {68, 1, 7}, {68, 2, 8}, {68, 6, 9}};
  for (const Case& c : cases) {
    form->BuildPage(form->TestPanel, ItemCode(1, 0));
    form->Store().SetWord(c.word, c.value);
    DoubleClick(Tile(3).panel);  // Skalierung
    Ticks(12);
    EXPECT_EQ(form->ShownPage(), c.page) << c.value;
  }

  // Pages 10 and 11 through the colour temperature, changed with the slider.
  form->BuildPage(form->TestPanel, ItemCode(2, 0));
  form->Store().SetWord(58, 1);
  DoubleClick(Tile(0).panel);
  Ticks(12);
  ASSERT_EQ(form->ShownPage(), 10);
  // Page 10 is already shown, so the same value opens nothing new.
  DoubleClick(Tile(0).panel);  // the value still opens page 10: nothing
  Ticks(12);
  EXPECT_EQ(form->ShownPage(), 10);
  // setValue writes through the slider like a user's move, and key 72 makes the tile open page 11.
  form->DetailSlider->setValue(72);
  EXPECT_EQ(menu::ReadItemValue(form->Store(), 33), 72);
  DoubleClick(Tile(0).panel);
  Ticks(12);
  EXPECT_EQ(form->ShownPage(), 11);
}

TEST_F(SimulatorWindow, CodesBeyondTheTilesTouchNothing) {
  const menu::ParameterStore before = form->Store();
  QObject stray;
  // Index 200 lies beyond every tile of page 1.
  SetTag(&stray, ItemCode(1, 200));
  form->PanelOnClick(&stray);
  form->PanelOnDoubleClick(&stray);
  Ticks(6);
  // Without a tile, the blind grows over the whole 920 by 200 band.
  EXPECT_EQ(form->BlindPanels[0]->geometry(), QRect(0, 0, 920, 200));  // no tile: the whole band
  Ticks(6);
  EXPECT_EQ(form->ShownPage(), 1);
  // A key of 0xFFFF together with an item code past page 12's entries.
  SetTag(&stray, static_cast<int>(menu::ChoiceCode(0xFFFF, ItemCode(12, 99))));
  form->DetailOnClick(&stray);
  form->MarkChoice(0xFFFF);
  EXPECT_EQ(form->Store().words, before.words);
  EXPECT_EQ(Tile(0).value->text(), QStringLiteral("Testbild"));
}

TEST_F(SimulatorWindow, MonitorListScrollsAndLights) {
  ASSERT_EQ(form->ScrollBox1->height(), 473);
  ASSERT_NE(form->monitorList[6].panel, nullptr);
  // Monitor entries stand 80 pixels apart from y 5 and are 75 pixels high, so entry 6 is at 5 + 6
  // * 80 = 485.
  EXPECT_EQ(form->monitorList[6].panel->geometry(), QRect(5, 485, 273, 75));
  EXPECT_EQ(form->monitorList[3].labels[0]->text(), QStringLiteral("30\""));
  EXPECT_EQ(form->monitorList[6].labels[1]->text(), QStringLiteral("SN1000006"));
  EXPECT_EQ(form->monitorList[2].edits[1]->text(), QStringLiteral("GROUP"));
  form->show();
  QScrollBar* bar = form->ScrollBox1->verticalScrollBar();
  ASSERT_TRUE(WaitFor([&] { return bar->maximum() > 0; }));
  // Seven entries of 80 pixels in a 473 pixel viewport leave 87 pixels to scroll.
  EXPECT_EQ(bar->maximum(), 560 - 473);  // 7 entries of 80 pixels in 473

  auto wheel = [&](int delta) {
    // Sent where the toolkit's own propagation from the entries ends.
    QWidget* over = form->ScrollBox1->viewport();
    const QPointF at(5, 5);
    QWheelEvent e(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &e);
  };
  wheel(-60);
  // A delta of -60 scrolls down by 60 pixels, and the larger step stops at the maximum.
  EXPECT_EQ(bar->value(), 60);
  wheel(-120);  // by the delta, as far as the list goes
  EXPECT_EQ(bar->value(), bar->maximum());
  wheel(120);
  EXPECT_EQ(bar->value(), 0);

  const TForm4::MonitorEntry& three = form->monitorList[3];
  // Entering any label of an entry lights that entry's shape and edits, and leaving turns them
  // white again.
  QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(three.labels[1], &enter);
  EXPECT_EQ(three.shape->Fill(), kLightBlue);
  for (QLineEdit* edit : three.edits)
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(kLightBlue));
  EXPECT_EQ(form->monitorList[2].shape->Fill(), kWhite);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(three.labels[1], &leave);
  EXPECT_EQ(three.shape->Fill(), kWhite);
  for (QLineEdit* edit : three.edits)
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(kWhite));

  QApplication::sendEvent(form->Shape1, &enter);  // the design shape lights entry 0
  EXPECT_EQ(form->monitorList[0].shape->Fill(), kLightBlue);
}

TEST_F(SimulatorWindow, EveryMonitorListLabelFits) {
  for (const TForm4::MonitorEntry& e : form->monitorList) {
    for (const TForm4::TLabel* label : e.labels) {
      const QFontMetrics metrics(label->font());
      EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width())
          << label->text().toStdString();
      // The letters themselves, standing on the baseline of a line at the label's top.
      const QRect ink = metrics.tightBoundingRect(label->text());
      // ascent plus the bottom of the tight box is the lowest row of ink measured from the label's
      // top, so descenders must stay inside the label.
      EXPECT_LT(metrics.ascent() + ink.bottom(), label->height()) << label->text().toStdString();
    }
  }
}

TEST_F(SimulatorWindow, EveryControlCanBeReachedOnASmallScreen) {
  // The window's client area on a 1366 x 768 screen, and on a smaller one still.
  for (const QSize size : {QSize(1366, 700), QSize(1280, 600)}) {
    // A maximized window ignores resize, so the state is cleared first.
    form->setWindowState(Qt::WindowNoState);
    form->resize(size);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QApplication::processEvents();
    for (const char* name :
         {"HeaderPanel", "btnZurueck", "btnExit", "TestPanel", "DetailsPanel", "PaintBox1",
          "Panel1", "Panel2", "Label3", "Label6", "Shape1", "PaintBox2", "ScrollBox1"}) {
      auto* w = form->findChild<QWidget*>(QString::fromLatin1(name));
      ASSERT_NE(w, nullptr) << name;
      // Scrolled into view by the nearest scroll area around it, where there is one.
      for (QWidget* up = w->parentWidget(); up != nullptr && up != form.get();
           up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
          // With zero margins, scrolling moves the widget just into view.
          area->ensureWidgetVisible(w, 0, 0);
          break;
        }
      }
      // Whole inside every control around it, up to the window.
      for (QWidget* up = w->parentWidget(); up != nullptr; up = up->parentWidget()) {
        // The widget's rect in the coordinates of each control around it.
        const QRect inside(w->mapTo(up, QPoint(0, 0)), w->size());
        EXPECT_TRUE(up->rect().contains(inside))
            << name << " at " << inside.x() << "," << inside.y() << " in "
            << up->objectName().toStdString() << " " << up->width() << " x " << up->height();
        if (up == form.get()) break;
      }
    }
  }
}

TEST_F(SimulatorWindow, HomeViewPaintsChartsAndValues) {
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  const QImage shot = form->PaintBox1->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(920, 200));
  const QImage chart = form->Charts().Bitmap(ChartId::CIEDiagramxy);
  // The CIE chart is drawn at the paint box's origin, pixel for pixel.
  EXPECT_EQ(shot.pixel(100, 100), chart.pixel(100, 100));
  EXPECT_EQ(shot.pixel(0, 0), chart.pixel(0, 0));
  const QImage red = form->Charts().Bitmap(ChartId::RedTolerancefieldxy);
  // The red field is drawn 200 pixels to the right, so shot (250, 30) equals red (50, 30).
  EXPECT_EQ(shot.pixel(250, 30), red.pixel(50, 30));
  const QImage blue = form->Charts().Bitmap(ChartId::BlueTolerancefieldxy);
  // The blue field is drawn at an offset of (200, 120), so shot (210, 125) equals blue (10, 5).
  EXPECT_EQ(shot.pixel(210, 125), blue.pixel(10, 5));
  // White text in the three value lines on black, nothing beyond them.
  auto whiteIn = [&](QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += qGray(shot.pixel(x, y)) > 160;
    return n;
  };
  EXPECT_GT(whiteIn({320, 10, 100, 60}), 50);
  EXPECT_GT(whiteIn({460, 50, 80, 20}), 20);  // the date
  // Below y 80 the home view draws no light pixels.
  EXPECT_EQ(whiteIn({320, 80, 500, 110}), 0);
}

}  // namespace
}  // namespace lxa
