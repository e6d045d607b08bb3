#include "menu/simulator/simulator_window.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStringDecoder>
#include <QWheelEvent>
#include <algorithm>
#include <optional>

namespace lxa {

namespace {

using menu::PixelRect;

// Family names passed to MenuFont, which maps both of them to the condensed faces of
// NarrowStandIns where a system lacks them.
const char* const kSegoe = "Segoe UI";
const char* const kTahoma = "Tahoma";

constexpr QRgb kWindowColour = qRgb(32, 32, 32);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kMaroon = qRgb(128, 0, 0);
constexpr QRgb kLightBlue = qRgb(128, 128, 255);
constexpr QRgb kFaceColour = qRgb(240, 240, 240);

// What a control does when the mouse acts on it.
constexpr char kRole[] = "lxaRole";
// Stored on each watched widget as the dynamic property kRole; eventFilter reads it back with
// toInt, which gives 0 for a widget without the property, so such widgets fall through untouched.
enum Role { kItemTile = 1, kChoiceTile, kHover };

// Splits a 0xRRGGBB value from the layout into its three bytes: menu::kSelectedColour 0x800000
// becomes qRgb(128, 0, 0), the same as kMaroon.
QRgb ToRgb(std::uint32_t colour) {
  return qRgb((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
}

// The model holds Windows-1252 bytes; a new decoder per call keeps no state from one text to the
// next.
QString FromWindows1252(std::string_view text) {
  QStringDecoder decoder("windows-1252");
  return decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

QRect ToQRect(const PixelRect& r) { return {r.left, r.top, r.width, r.height}; }
PixelRect ToPixelRect(const QRect& r) { return {r.left(), r.top(), r.width(), r.height()}; }

// WindowText is the palette role that QLabel text and the TPanel caption are drawn in.
void SetTextColour(QWidget* w, QRgb colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, colour);
  w->setPalette(p);
}

// Sets the object name and the geometry, which is relative to the widget's parent, and returns the
// same pointer so construction, naming and placing fit one statement.
template <class W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

// The 40 x 40 pictures of the header's two buttons: a white left arrow or a white cross in a
// white circle, on a transparent ground.
QPixmap ButtonPicture(bool cross) {
  // The circle is inset by 2 pixels so the 2.5-pixel pen stays inside the 40 x 40 picture; the
  // arrow is a shaft at mid-height from x 11 to 29 with two strokes back from its tip.
  QPixmap picture(40, 40);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(Qt::white, 2.5);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  p.drawEllipse(QRectF(2, 2, 36, 36));
  if (cross) {
    p.drawLine(QPointF(13, 13), QPointF(27, 27));
    p.drawLine(QPointF(27, 13), QPointF(13, 27));
  } else {
    p.drawLine(QPointF(11, 20), QPointF(29, 20));
    p.drawLine(QPointF(11, 20), QPointF(18, 13));
    p.drawLine(QPointF(11, 20), QPointF(18, 27));
  }
  return picture;
}

// Segoe UI and Tahoma are missing on Linux: a condensed face keeps captions inside their tiles
// and controls, as the narrow originals do.
const QStringList& NarrowStandIns() {
  // Built once, on the first call, and shared by MenuFont and FittingFont.
  static const QStringList standIns = {QStringLiteral("DejaVu Sans Condensed"),
                                       QStringLiteral("Liberation Sans Narrow"),
                                       QStringLiteral("Nimbus Sans Narrow")};
  return standIns;
}

// The font in which `text` fits `width`: `font` itself where it does; otherwise the narrowest of
// the stand-in faces at the same height, made as much smaller as it takes to fit.
QFont FittingFont(const QFont& font, const QString& text, int width) {
  // Each family is measured on the same text and the narrowest kept; the original family stays
  // when none is narrower. The size then drops one pixel at a time, so a text measuring 90 pixels
  // for an 80-pixel label shrinks until it measures 80 or less, stopping at 1 pixel.
  const auto advance = [&](const QFont& f) { return QFontMetrics(f).horizontalAdvance(text); };
  if (advance(font) <= width) return font;
  QFont narrow = font;
  for (const QString& family : NarrowStandIns()) {
    QFont candidate = font;
    candidate.setFamilies({family});
    if (advance(candidate) < advance(narrow)) narrow = candidate;
  }
  while (narrow.pixelSize() > 1 && advance(narrow) > width) {
    narrow.setPixelSize(narrow.pixelSize() - 1);
  }
  return narrow;
}

}  // namespace

// Tags carry item codes on tiles, choice codes on choice tiles, the detail's code on DetailsPanel
// and entry indices on the monitor list; a null control or one without a tag gives 0.
int TagOf(const QObject* control) { return control ? control->property("tag").toInt() : 0; }

void SetTag(QObject* control, int tag) { control->setProperty("tag", tag); }

QFont MenuFont(const char* family, int pixelHeight) {
  // The static initialiser registers the substitutions exactly once, on the first call, before any
  // font of these families is made, so every menu font falls back to a condensed face where the
  // family is missing.
  static const bool substituted = [] {
    QFont::insertSubstitutions(QString::fromLatin1(kSegoe), NarrowStandIns());
    QFont::insertSubstitutions(QString::fromLatin1(kTahoma), NarrowStandIns());
    return true;
  }();
  (void)substituted;
  QFont font(QString::fromLatin1(family));
  font.setPixelSize(pixelHeight);
  return font;
}

// ---------------------------------------------------------------------------------------------

namespace menu_widgets {

// Auto-fill makes the Window palette colour set by SetColour paint the background; paintEvent only
// adds the bevel and caption.
TPanel::TPanel(QWidget* parent, const QString& caption, bool bevel)
    : QWidget(parent), colour_(kFaceColour), caption_(caption), bevel_(bevel) {
  setAutoFillBackground(true);
  SetColour(colour_);
}

void TPanel::SetColour(QRgb colour) {
  colour_ = colour;
  QPalette p = palette();
  p.setColor(QPalette::Window, colour);
  setPalette(p);
}

void TPanel::SetBevel(bool bevel) {
  bevel_ = bevel;
  update();
}

void TPanel::paintEvent(QPaintEvent*) {
  // A panel with neither bevel nor caption needs no painter: its background is already filled.
  if (!bevel_ && caption_.isEmpty()) return;
  QPainter p(this);
  // Light lines along the top and left edges, grey along the right and bottom, each at the last
  // pixel inside the widget.
  if (bevel_) {
    p.setPen(Qt::white);
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(QColor(160, 160, 160));
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
  }
  if (!caption_.isEmpty()) {
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignCenter, caption_);
  }
}

// Starts aligned top-left and fitted to its text, like the labels StyleLabel later restyles.
TLabel::TLabel(QWidget* parent, const QString& text) : QLabel(text, parent) {
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FitToText();
}

void TLabel::SetAutoSize(bool on) {
  autoSize_ = on;
  FitToText();
}

void TLabel::SetCaption(const QString& text) {
  setText(text);
  FitToText();
}

// Height always follows one line of the current font, so this must run again after every font
// change; width follows the text only while autoSize_ is on, with at least 1 pixel for an empty
// text.
void TLabel::FitToText() {
  const QFontMetrics metrics(font());
  if (autoSize_) {
    resize(std::max(1, metrics.horizontalAdvance(text())), metrics.height());
  } else {
    resize(width(), metrics.height());
  }
}

TShape::TShape(QWidget* parent, bool rounded) : QWidget(parent), rounded_(rounded) {}

void TShape::SetFill(QRgb colour) {
  fill_ = colour;
  update();
}

void TShape::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(Qt::black);
  p.setBrush(QColor(fill_));
  // Shrunk by one pixel so the right and bottom lines of the pen fall inside the widget.
  const QRect r = rect().adjusted(0, 0, -1, -1);
  if (rounded_) {
    // Radius one eighth of the shorter side: a 75-pixel-high monitor shape gets 9; the half-pixel
    // inset keeps the antialiased outline sharp.
    const int radius = std::min(width(), height()) / 8;
    p.setRenderHint(QPainter::Antialiasing);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  } else {
    p.drawRect(r);
  }
}

TPicture::TPicture(QWidget* parent, const QPixmap& picture, bool centred) : QLabel(parent) {
  setPixmap(picture);
  setAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
}

void TPicture::mousePressEvent(QMouseEvent* event) {
  // Only the left button counts; the click tracker sees the press and, in mouseReleaseEvent,
  // whether the release fell inside the picture.
  if (event->button() == Qt::LeftButton) clicks_.Press();
  event->accept();
}

void TPicture::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) clicks_.DoubleClick();
  event->accept();
}

void TPicture::mouseReleaseEvent(QMouseEvent* event) {
  // The base handler runs first; clicked is emitted only when the tracker reports a completed
  // click inside the picture.
  QLabel::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  if (clicks_.Release(rect().contains(event->position().toPoint()))) emit clicked();
}

void TPaintBox::paintEvent(QPaintEvent*) {
  // Nothing is painted until a callback is set; PaintBox1 gets its callback in
  // CreateDesignControls.
  if (!onPaint) return;
  QPainter p(this);
  onPaint(p);
}

}  // namespace menu_widgets

// ---------------------------------------------------------------------------------------------

TForm4::TForm4(QWidget* parent) : QWidget(parent) {
  // The widgets must exist before FormCreate fills them with the store's values and builds the
  // first page.
  CreateDesignControls();
  FormCreate();
}

// Both timers are stopped before the form's members are destroyed, so no tick reaches Timer1Timer
// or Timer2Timer after this point.
TForm4::~TForm4() {
  Timer1->stop();
  Timer2->stop();
}

void TForm4::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The scroll area follows the window's size; the client area inside keeps the minimum size set
  // in FormCreate and scrolls when the window is smaller.
  if (ClientScroll) ClientScroll->setGeometry(rect());
}

void TForm4::CreateDesignControls() {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(QStringLiteral("Form4"));
  // The design size applies until the window is shown maximised.
  resize(1295, 568);
  setWindowState(Qt::WindowMaximized);
  // Closing the main window ends the program, also while this one is shown.
  setAttribute(Qt::WA_QuitOnClose, false);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kWindowColour);
  setPalette(colours);
  setFont(MenuFont(kTahoma, 11));

  ClientScroll = new QScrollArea(this);  // fills the window (resizeEvent)
  ClientScroll->setObjectName(QStringLiteral("ClientScroll"));
  ClientScroll->setFrameShape(QFrame::NoFrame);
  ClientScroll->setWidgetResizable(true);
  // A click on the menu leaves the keyboard focus where it is (with a detail's slider).
  ClientScroll->setFocusPolicy(Qt::NoFocus);
  ClientScroll->setGeometry(rect());
  // Placed before the controls are made, so that they take the window's font as they measure.
  ClientArea = new QWidget;
  ClientArea->setObjectName(QStringLiteral("ClientArea"));
  ClientArea->setAutoFillBackground(true);
  ClientScroll->setWidget(ClientArea);
  QWidget* const client = ClientArea;

  // Design positions; BuildPage later resizes the header to the band's width and moves its two
  // buttons.
  HeaderPanel = Place(new TPanel(client), "HeaderPanel", 152, 473, 713, 73);
  Label1 = Place(new TLabel(HeaderPanel, QStringLiteral("LXA1.0 Menü")), "Label1", 33, 5, 282, 45);
  Label1->setFont(MenuFont(kSegoe, 32));
  SetTextColour(Label1, kWhite);
  // Refitted after the font change, since the label's height was measured with the window's font.
  Label1->FitToText();
  btnZurueck =
      Place(new TPicture(HeaderPanel, ButtonPicture(false), false), "btnZurueck", 588, 15, 53, 47);
  btnExit = Place(new TPicture(HeaderPanel, ButtonPicture(true), true), "btnExit", 642, 9, 60, 53);

  TestPanel = Place(new TPanel(client), "TestPanel", 153, 541, 713, 200);
  // The four black blind panels are hidden until AnimateTransition places them over the band
  // during a page transition.
  constexpr int kBlindTops[4] = {108, 154, 131, 177};
  for (int i = 0; i < 4; ++i) {
    const QByteArray name = "Blind" + QByteArray::number(i + 1) + "Panel";
    BlindPanels[i] = Place(new TPanel(TestPanel), name.constData(), 33, kBlindTops[i], 169, 17);
    BlindPanels[i]->SetColour(kBlack);
    BlindPanels[i]->hide();
  }

  DetailsPanel = Place(new TPanel(client), "DetailsPanel", 152, 741, 713, 73);
  DetailValue =
      Place(new TLabel(DetailsPanel, QStringLiteral("128")), "DetailValue", 49, 12, 51, 45);
  DetailValue->setFont(MenuFont(kSegoe, 32));
  SetTextColour(DetailValue, kWhite);
  DetailValue->FitToText();
  DetailLabel =
      Place(new TLabel(DetailsPanel, QStringLiteral("mehr")), "DetailLabel", 1, 0, 37, 21);
  DetailLabel->setFont(MenuFont(kSegoe, 16));
  SetTextColour(DetailLabel, kWhite);
  DetailLabel->FitToText();
  // PaintBox1 shows the home charts and lines when no item detail is open (ShowItemDetail with
  // -1).
  PaintBox1 = Place(new TPaintBox(DetailsPanel), "PaintBox1", 16, 14, 689, 49);
  DetailSlider = Place(new QSlider(Qt::Horizontal, DetailsPanel), "DetailSlider", 225, 24, 177, 45);
  DetailSlider->setTickPosition(QSlider::NoTicks);

  Panel = Place(new TPanel(client, QStringLiteral("Panel"), true), "Panel", 40, 359, 49, 17);
  Panel->hide();
  Panel1 = Place(new TPanel(client, QStringLiteral("Panel1"), true), "Panel1", 893, 488, 60, 83);
  Panel2 = Place(new TPanel(client, QStringLiteral("Panel2"), true), "Panel2", 824, 383, 185, 41);
  Label3 = Place(new TLabel(client, QStringLiteral("LXA1.0")), "Label3", 1112, 397, 37, 13);
  Label6 = Place(new TLabel(client, QStringLiteral("55\"")), "Label6", 1007, 378, 60, 48);
  Label6->setFont(MenuFont(kTahoma, 40));
  Label6->FitToText();
  // Tag 0 and the hover role make entering Shape1 light monitor entry 0 through LightEntry.
  Shape1 = Place(new TShape(client, false), "Shape1", 888, 464, 65, 33);
  SetTag(Shape1, 0);
  Shape1->setProperty(kRole, kHover);
  Shape1->installEventFilter(this);
  PaintBox2 = Place(new TPaintBox(client), "PaintBox2", 8, 25, 1081, 328);
  PaintBox2->setFont(MenuFont(kSegoe, 11));
  PaintBox3 = Place(new TPaintBox(client), "PaintBox3", 920, 374, 169, 50);

  // Holds the monitor list; the viewport is filtered so the wheel scrolls it by pixels
  // (eventFilter).
  ScrollBox1 = Place(new QScrollArea(client), "ScrollBox1", 975, 441, 293, 402);
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setWidgetResizable(false);
  QPalette white = ScrollBox1->palette();
  white.setColor(QPalette::Window, kWhite);
  ScrollBox1->setPalette(white);
  ScrollBox1->setAutoFillBackground(true);
  ScrollBox1->viewport()->setAutoFillBackground(true);
  ScrollBox1->viewport()->setPalette(white);
  ScrollBox1->viewport()->installEventFilter(this);

  // Timer1 measures a held press and stops itself on its first tick; Timer2 runs from here on and
  // its ticks do nothing while no transition is under way.
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(200);
  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  Timer2->setInterval(25);

  // Only slider moves that are not blocked reach DetailSliderChange and write to the store.
  connect(DetailSlider, &QSlider::valueChanged, this, &TForm4::DetailSliderChange);
  connect(btnZurueck, &TPicture::clicked, this, &TForm4::btnZurueckClick);
  PaintBox1->onPaint = [this](QPainter& p) { PaintBox1Paint(p); };
  connect(Timer1, &QTimer::timeout, this, &TForm4::Timer1Timer);
  connect(Timer2, &QTimer::timeout, this, &TForm4::Timer2Timer);
  Timer2->start();
}

void TForm4::FormCreate() {
  // Defaults are loaded before any layout reads the store.
  menu::LoadParameterDefaults(store_);

  TestPanel->SetColour(kWhite);
  HeaderPanel->SetColour(kMaroon);
  DetailsPanel->SetColour(kBlack);

  // A fixed pool of item tiles, made once and refilled by BuildPage. All four widgets of a tile
  // get the role and the filter, so a press on any label counts as a press on the tile; BuildPage
  // gives them the same tag.
  for (int i = 0; i < menu::kItemTileCount; ++i) {
    ItemTile& tile = itemTiles[i];
    tile.panel = new TPanel(TestPanel);
    tile.caption = new TLabel(tile.panel);
    tile.value = new TLabel(tile.panel);
    tile.more = new TLabel(tile.panel);
    tile.panel->hide();
    for (QWidget* w : {static_cast<QWidget*>(tile.panel), static_cast<QWidget*>(tile.caption),
                       static_cast<QWidget*>(tile.value), static_cast<QWidget*>(tile.more)}) {
      w->setProperty(kRole, kItemTile);
      w->installEventFilter(this);
    }
  }
  // Choice tiles likewise, refilled by ShowItemDetail for each detail with choices.
  for (int i = 0; i < menu::kChoiceTileCount; ++i) {
    ChoiceTile& choice = choiceTiles[i];
    choice.panel = new TPanel(DetailsPanel);
    choice.panel->hide();
    choice.label = new TLabel(choice.panel);
    for (QWidget* w : {static_cast<QWidget*>(choice.panel), static_cast<QWidget*>(choice.label)}) {
      w->setProperty(kRole, kChoiceTile);
      w->installEventFilter(this);
    }
  }

  // A fresh navigator, so the first BuildPage records the opening page into an empty history.
  navigator_ = menu::Navigator{};
  BuildPage(TestPanel, menu::OpeningCode(1));
  // Charts must exist before ShowItemDetail(-1) schedules PaintBox1's paint, which draws them.
  charts_ = RenderCharts();
  ShowItemDetail(-1);
  // BuildPage left the detail area at height 0 and ShowItemDetail(-1) set it to 200;
  // BuildMonitorList sizes the list from the header, band and detail heights, so it must come
  // after both.
  BuildMonitorList(kMonitorCount);
  // The extent of the controls as they now stand: the detail area at its full height of 200, the
  // monitor list beside the menu. The client area never gets smaller, the window may.
  const QRect extent = ClientArea->childrenRect();
  // QRect's right and bottom are inclusive, hence the +1 for the width and height.
  ClientArea->setMinimumSize(extent.right() + 1, extent.bottom() + 1);
}

// ---------------------------------------------------------------------------------------------
// Pages

void TForm4::StyleLabel(TLabel* label, std::string_view text, int style) {
  // The label shows only the first field of the text, decoded from Windows-1252; style -1 sets
  // only this text and then refits the height, keeping the label's width.
  label->setText(FromWindows1252(menu::LabelText(text)));
  const menu::LabelStyle s = menu::StyleOf(style);
  if (s.setsFont) {
    label->setFont(MenuFont(kSegoe, s.fontHeight));
    SetTextColour(label, kWhite);
  }
  // Only the fields the style sets are moved; the width is set before FitToText so a label without
  // automatic size keeps it.
  QRect r = label->geometry();
  if (s.top) r.moveTop(*s.top);
  if (s.left) r.moveLeft(*s.left);
  if (s.width) r.setWidth(*s.width);
  label->setGeometry(r);
  switch (s.alignment) {
    case menu::Align::kLeft:
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      break;
    case menu::Align::kCentre:
      label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
      break;
    case menu::Align::kRight:
      label->setAlignment(Qt::AlignRight | Qt::AlignTop);
      break;
    case menu::Align::kUnchanged:
      break;
  }
  // A style with an automatic-size setting applies it and refits; otherwise the label refits with
  // its own setting.
  if (s.autoSize)
    label->SetAutoSize(*s.autoSize);
  else
    label->FitToText();
}

void TForm4::BuildPage(TPanel* panel, int code) {
  const menu::PageView view = menu::LayOutPage(store_, code);
  // Every page built is recorded; the back button shows only while the history is deeper than the
  // opening page.
  navigator_.history.Record(code);
  btnZurueck->setVisible(navigator_.history.Depth() > 0);
  const std::size_t n = view.tiles.size();
  for (std::size_t j = 0; j < n; ++j) {
    const menu::TileView& t = view.tiles[j];
    ItemTile& tile = itemTiles[j];
    // All four widgets carry the tile's item code, so whichever one receives the mouse yields the
    // same code.
    for (QObject* o : {static_cast<QObject*>(tile.panel), static_cast<QObject*>(tile.caption),
                       static_cast<QObject*>(tile.value), static_cast<QObject*>(tile.more)}) {
      SetTag(o, t.code);
    }
    tile.panel->setGeometry(ToQRect(t.place));
    tile.panel->SetColour(ToRgb(t.colour));
    tile.panel->show();
    StyleLabel(tile.caption, t.caption, menu::kStyleCaption);
    StyleLabel(tile.value, t.value, t.valueStyle);
    if (t.more) {
      StyleLabel(tile.more, "mehr", t.moreStyle);
      tile.more->show();
    } else {
      tile.more->hide();
    }
  }
  // Tiles left over from a page with more entries are hidden.
  for (std::size_t j = n; j < itemTiles.size(); ++j) {
    itemTiles[j].panel->hide();
    itemTiles[j].more->hide();
  }
  // Used by RefreshItemTile to tell whether a code's tile is on the page now shown.
  shownPage_ = view.page;
  panel->resize(menu::kBandWidth, menu::kBandHeight);
  HeaderPanel->resize(menu::kBandWidth, HeaderPanel->height());
  btnExit->move(860, btnExit->y());
  btnZurueck->move(810, btnZurueck->y());
  // A new page starts with the detail area collapsed and its slider closed.
  DetailsPanel->resize(DetailsPanel->width(), 0);
  CloseDetail();
}

void TForm4::CloseDetail() {
  // The slider of a closed detail would still take the keys (and Tab would lead to it) and
  // change a value that no longer shows. Choice tiles take no focus.
  DetailSlider->clearFocus();
  DetailSlider->hide();
}

void TForm4::RefreshItemTile(int code) {
  // A detail stays open while another page is shown; its value belongs to no tile of this page.
  if (menu::PageOfCode(code) != shownPage_) return;
  const int index = menu::IndexOfCode(code);
  // An index beyond the tile pool has no tile to update, but the selection is still recoloured
  // below.
  if (index < menu::kItemTileCount) {
    StyleLabel(itemTiles[index].value, menu::TileValue(store_, code), menu::kStyleTextOnly);
  }
  // Shown tiles run from index 0 without gaps, as BuildPage shows the first n, so the first hidden
  // one ends the loop.
  for (int j = 0; j < menu::kItemTileCount && !itemTiles[j].panel->isHidden(); ++j) {
    itemTiles[j].panel->SetColour(ToRgb(menu::TileColour(j == index)));
  }
}

void TForm4::ShowItemDetail(int code) {
  // -1 shows the home view: the charts and home lines over the full band height instead of an item
  // detail.
  if (code == -1) {
    DetailsPanel->resize(TestPanel->width(), menu::kBandHeight);
    DetailLabel->hide();
    DetailSlider->hide();
    DetailValue->hide();
    PaintBox1->setGeometry(0, 0, TestPanel->width(), menu::kBandHeight);
    PaintBox1->show();
    PaintBox1->update();
    return;
  }
  const menu::DetailView view = menu::LayOutDetail(store_, code);
  PaintBox1->hide();
  choiceCount_ = 0;
  // The detail's code goes on DetailsPanel, where DetailSliderChange finds the item whose value
  // the slider writes.
  SetTag(DetailsPanel, code);
  // Collapsed first; each kind then sets its own height, and kNothing leaves the area at height 0.
  DetailsPanel->resize(TestPanel->width(), 0);
  StyleLabel(DetailLabel, view.caption, menu::kStyleCaption);
  DetailLabel->show();
  switch (view.kind) {
    case menu::DetailKind::kSlider:
    case menu::DetailKind::kRows: {
      DetailSlider->show();
      DetailValue->show();
      {
        // Setting the detail up moves the slider; only the technician's own moves write.
        const QSignalBlocker quiet(DetailSlider);
        DetailSlider->setMinimum(view.sliderMinimum);
        DetailSlider->setMaximum(view.sliderMaximum);
        DetailSlider->setValue(view.sliderPosition);
      }
      DetailsPanel->resize(DetailsPanel->width(), view.height);
      StyleLabel(DetailValue, view.value, menu::kStyleTextOnly);
      for (ChoiceTile& c : choiceTiles) c.panel->hide();
      break;
    }
    case menu::DetailKind::kChoices: {
      DetailSlider->hide();
      DetailValue->hide();
      const std::size_t n = view.choices.size();
      for (std::size_t r = 0; r < n; ++r) {
        const menu::ChoiceView& c = view.choices[r];
        ChoiceTile& tile = choiceTiles[r];
        tile.panel->setGeometry(ToQRect(c.place));
        tile.panel->SetColour(ToRgb(c.colour));
        tile.panel->show();
        StyleLabel(tile.label, c.text, menu::kStyleSmallValue);
        SetTag(tile.panel, c.code);
        SetTag(tile.label, c.code);
      }
      // Tiles from a detail with more choices are hidden.
      for (std::size_t r = n; r < choiceTiles.size(); ++r) choiceTiles[r].panel->hide();
      DetailsPanel->resize(DetailsPanel->width(), view.height);
      // MarkChoice walks only the tiles filled here.
      choiceCount_ = static_cast<int>(n);
      break;
    }
    case menu::DetailKind::kNothing:
      CloseDetail();
      break;
  }
}

void TForm4::MarkChoice(int key) {
  // Each tile's key is read back from its choice code tag, so no layout is needed to move the mark
  // to the chosen key.
  for (int i = 0; i < choiceCount_; ++i) {
    TPanel* panel = choiceTiles[i].panel;
    panel->SetColour(ToRgb(menu::TileColour(menu::KeyOfChoice(TagOf(panel)) == key)));
    panel->show();
  }
}

// A click on a tile toggles the item's flag, updates the tile and then opens the item's detail
// from the new value.
void TForm4::PanelOnClick(QObject* sender) {
  const int code = TagOf(sender);
  menu::ToggleItemFlag(store_, menu::ItemOfCode(code));
  RefreshItemTile(code);
  ShowItemDetail(code);
}

void TForm4::DetailOnClick(QObject* sender) {
  // The choice code carries both the key and the item code; the tile is then marked and the item's
  // page tile updated.
  const int code = TagOf(sender);
  const int key = menu::KeyOfChoice(code);
  const int itemCode = menu::ItemCodeOfChoice(code);
  menu::ApplyChoice(store_, itemCode, key);
  MarkChoice(key);
  RefreshItemTile(itemCode);
}

void TForm4::DetailSliderChange() {
  // Reached only by the user's own moves, since ShowItemDetail blocks the slider's signals while
  // setting it up.
  const int code = TagOf(DetailsPanel);
  if (!menu::ApplySliderPosition(store_, code, DetailSlider->value())) return;
  StyleLabel(DetailValue, menu::FormatItemValue(store_, menu::ItemOfCode(code)),
             menu::kStyleTextOnly);
  RefreshItemTile(code);
}

void TForm4::PaintBox1Paint(QPainter& p) {
  const TGraphConstrains& big = charts_.Constrains(ChartId::CIEDiagramxy);
  const TGraphConstrains& red = charts_.Constrains(ChartId::RedTolerancefieldxy);
  // Each chart's size is its length plus a margin on both sides; the source rectangle equals the
  // target, so the images are drawn unscaled.
  const QRect whole(0, 0, 2 * big.x.margin + big.x.length, 2 * big.y.margin + big.y.length);
  const QRect close(0, 0, 2 * red.x.margin + red.x.length, 2 * red.y.margin + red.y.length);
  p.drawImage(whole, charts_.Bitmap(ChartId::CIEDiagramxy), whole);
  constexpr ChartId kPrimaries[3] = {ChartId::RedTolerancefieldxy, ChartId::GreenTolerancefieldxy,
                                     ChartId::BlueTolerancefieldxy};
  for (int i = 0; i < 3; ++i) {
    // The three tolerance fields stand stacked to the right of the large diagram, each one field's
    // height below the last.
    p.drawImage(close.translated(whole.width(), close.height() * i), charts_.Bitmap(kPrimaries[i]),
                close);
  }
  // 10 points at 96 DPI; text stands on the paint box's colour, that of the detail area.
  p.setFont(MenuFont(kSegoe, 13));
  p.setPen(QColor(kWhite));
  // The opaque background covers the chart pixels behind each text.
  p.setBackgroundMode(Qt::OpaqueMode);
  p.setBackground(QColor(DetailsPanel->Colour()));
  for (const menu::HomeLine& line : menu::HomeLines(store_)) {
    p.drawText(QRect(line.captionX, line.y, 400, 40), Qt::AlignLeft | Qt::AlignTop,
               FromWindows1252(line.caption));
    p.drawText(QRect(line.valueX, line.y, 400, 40), Qt::AlignLeft | Qt::AlignTop,
               FromWindows1252(line.value));
  }
}

// ---------------------------------------------------------------------------------------------
// Navigation

void TForm4::PanelOnDoubleClick(QObject* sender) { navigator_.StartOpening(TagOf(sender)); }

void TForm4::PanelMouseDown(QObject* sender) {
  // A press held for Timer1's 200 ms opens the pressed item; a release first stops the timer.
  navigator_.pressedCode = TagOf(sender);
  Timer1->start();
}

void TForm4::PanelMouseUp(QObject*) { Timer1->stop(); }

void TForm4::Timer1Timer() {
  // Stopped on its first tick so a long hold opens the item only once.
  Timer1->stop();
  navigator_.StartOpening(navigator_.pressedCode);
}

void TForm4::btnZurueckClick() { navigator_.StartClosing(); }

void TForm4::Timer2Timer() {
  // Ticks arrive every 25 ms but only advance a running transition; when the animation ends,
  // EndTransition says whether to open a sub-page, rebuild the current page or do nothing.
  if (navigator_.state == menu::TransitionState::kIdle) return;
  if (!AnimateTransition(navigator_.transitionCode)) return;
  switch (menu::EndTransition(navigator_)) {
    case menu::TransitionEnd::kOpenSubPage:
      OpenSubPage(navigator_.transitionCode);
      break;
    case menu::TransitionEnd::kBuildPage:
      BuildPage(TestPanel, navigator_.history.Current());
      break;
    case menu::TransitionEnd::kNothing:
      break;
  }
}

bool TForm4::AnimateTransition(int code) {
  const PixelRect band{0, 0, TestPanel->width(), TestPanel->height()};
  const int index = menu::IndexOfCode(code);
  // The blinds close onto or open from the tile being opened; an index past the tile pool uses the
  // whole band.
  const PixelRect tile =
      index < menu::kItemTileCount ? ToPixelRect(itemTiles[index].panel->geometry()) : band;
  const menu::BlindFrame frame =
      menu::AnimateTransition(navigator_.state, navigator_.step, tile, band);
  if (frame.ended) {
    // Hidden and raised when the animation ends, so that on the next transition they lie above the
    // tiles made since.
    for (TPanel* blind : BlindPanels) blind->hide();
    for (TPanel* blind : BlindPanels) blind->raise();
    return true;
  }
  for (int i = 0; i < 4; ++i) {
    BlindPanels[i]->setGeometry(ToQRect(frame.blinds[i]));
    BlindPanels[i]->setVisible(frame.visible[i]);
  }
  return false;
}

void TForm4::OpenSubPage(int code) {
  // Nothing is built when menu::OpenSubPage yields no next code.
  if (const std::optional<int> next =
          menu::OpenSubPage(store_, navigator_.history, code, shownPage_)) {
    BuildPage(TestPanel, *next);
  }
}

// ---------------------------------------------------------------------------------------------
// Monitor list

void TForm4::BuildMonitorList(int n) {
  n = std::clamp(n, 0, kMonitorCount);
  // Placed just right of the band (920 pixels) at the header's top, as tall as header, band and
  // detail area together.
  ScrollBox1->setGeometry(HeaderPanel->x() + 920, HeaderPanel->y(), ScrollBox1->width(),
                          HeaderPanel->height() + TestPanel->height() + DetailsPanel->height());
  const int boxWidth = ScrollBox1->width();
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("ScrollBox1Content"));
  // Entries are 80 pixels apart and 75 high, 5 pixels down: entry 2 starts at 165.
  content->resize(boxWidth - 20 + 5, 80 * n);
  for (int i = 0; i < n; ++i) {
    MonitorEntry& e = monitorList[i];
    e.panel = new TPanel(content);
    e.panel->setGeometry(5, 80 * i + 5, boxWidth - 20, 75);
    e.shape = new TShape(e.panel, true);
    e.shape->setGeometry(0, 0, boxWidth - 30, 75);
    const QString texts[4] = {QStringLiteral("%1\"").arg(10 * i),
                              QStringLiteral("SN%1").arg(1000000 + i),
                              QStringLiteral("000.000.000.000"), QStringLiteral("Benutzer")};
    const QRect places[4] = {{0, 1, 70, 70}, {70, 1, 80, 12}, {70, 14, 80, 12}, {150, 1, 80, 12}};
    for (int l = 0; l < 4; ++l) {
      e.labels[l] = new TLabel(e.panel, texts[l]);
      e.labels[l]->SetAutoSize(false);
      e.labels[l]->setGeometry(places[l]);
    }
    // A cell height of 40 points: 53 pixels at 96 DPI.
    QFont big = font();
    // Takes the largest pixel size, from 53 down, whose line height fits 53 pixels.
    for (int px = 53; px > 1; --px) {
      big.setPixelSize(px);
      if (QFontMetrics(big).height() <= 53) break;
    }
    e.labels[0]->setFont(big);
    // A text wider than its label (the placeholder address) takes a narrower face.
    for (int l = 0; l < 4; ++l) {
      const QFont shown = l == 0 ? big : font();
      const QFont fitting = FittingFont(shown, texts[l], places[l].width());
      if (fitting != shown) e.labels[l]->setFont(fitting);
    }
    const QRect editPlaces[2] = {{70, 42, 60, 12}, {135, 42, 60, 12}};
    const QString editTexts[2] = {QStringLiteral("ROOM"), QStringLiteral("GROUP")};
    for (int k = 0; k < 2; ++k) {
      e.edits[k] = new QLineEdit(editTexts[k], e.panel);
      e.edits[k]->setGeometry(editPlaces[k]);
      e.edits[k]->setFrame(false);
    }
    // Every widget of the entry carries the entry's index, so entering any of them lights the
    // whole entry.
    QList<QWidget*> hovered = {e.shape,     e.labels[0], e.labels[1], e.labels[2],
                               e.labels[3], e.edits[0],  e.edits[1]};
    for (QWidget* w : hovered) {
      SetTag(w, i);
      w->setProperty(kRole, kHover);
      w->installEventFilter(this);
    }
  }
  // The scroll area takes the content widget as its own.
  ScrollBox1->setWidget(content);
}

void TForm4::LightEntry(QObject* sender, QRgb colour) {
  const int i = TagOf(sender);
  // Tags outside the list, or entries not built, are ignored.
  if (i < 0 || i >= kMonitorCount || monitorList[i].shape == nullptr) return;
  MonitorEntry& e = monitorList[i];
  e.shape->SetFill(colour);
  for (QLineEdit* edit : e.edits) {
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, colour);
    edit->setPalette(p);
  }
}

void TForm4::Shape1MouseEnter(QObject* sender) { LightEntry(sender, kLightBlue); }

void TForm4::Shape1MouseLeave(QObject* sender) { LightEntry(sender, kWhite); }

// A positive delta (wheel turned away) scrolls up; one usual notch of 120 moves the list 120
// pixels.
void TForm4::ScrollBox1MouseWheel(int delta) {
  QScrollBar* bar = ScrollBox1->verticalScrollBar();
  bar->setValue(bar->value() - delta);
}

bool TForm4::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ScrollBox1->viewport() && event->type() == QEvent::Wheel) {
    // The list moves by the wheel's own delta in pixels, instead of the scroll area's steps.
    ScrollBox1MouseWheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
    return true;
  }
  const int role = watched->property(kRole).toInt();
  // Hover events are passed on so the widgets still handle them.
  if (role == kHover) {
    if (event->type() == QEvent::Enter) Shape1MouseEnter(watched);
    if (event->type() == QEvent::Leave) Shape1MouseLeave(watched);
    return false;
  }
  // Press, double click and release on tiles are consumed here, so the labels and panels do no
  // handling of their own.
  if (role != kItemTile && role != kChoiceTile) return false;
  auto* widget = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      clicks_.Press();
      if (role == kItemTile) PanelMouseDown(watched);
      return true;
    case QEvent::MouseButtonDblClick:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        clicks_.DoubleClick();
        if (role == kItemTile) PanelOnDoubleClick(watched);
      }
      // A double click stands in the place of the second press, so the hold timer starts again for
      // it as for any press.
      if (role == kItemTile) PanelMouseDown(watched);
      return true;
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Only a left-button release inside the widget can complete a click; every release on an
      // item tile stops the hold timer.
      const bool inside =
          mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint());
      const bool click = clicks_.Release(inside);
      if (role == kItemTile) {
        if (click) PanelOnClick(watched);
        PanelMouseUp(watched);
      } else if (click) {
        DetailOnClick(watched);
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace lxa
