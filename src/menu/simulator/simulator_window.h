#pragma once
// The menu simulator window: a header bar, the band of item tiles of the page on show, the detail
// area of the selected item (slider, choice tiles or the home view with its charts) and a list of
// monitors beside them. It is created hidden at start-up and keeps a copy of the monitor's
// parameter memory; its 25 ms transition timer runs as long as it exists.
//
// The window only applies what the plain page, detail and navigation rules compute (page_layout.h,
// navigation.h) and forwards its events to them.
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <string_view>

#include "charts/charts.h"
#include "menu/model/menu_model.h"
#include "menu/simulator/navigation.h"
#include "menu/simulator/page_layout.h"

namespace lxa {

// The tag a control carries (an item code or a choice code; 0 when none was given).
int TagOf(const QObject* control);
void SetTag(QObject* control, int tag);

// The face that stands for "Segoe UI" (and "Tahoma") where the machine lacks it, at a height in
// pixels.
QFont MenuFont(const char* family, int pixelHeight);

// The simulator's own kinds of control.
namespace menu_widgets {

// A panel: a plain area with its own background colour, an optional caption in its middle and
// an optional raised bevel.
class TPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TPanel(QWidget* parent = nullptr, const QString& caption = {}, bool bevel = false);
  void SetColour(QRgb colour);
  QRgb Colour() const { return colour_; }
  void SetBevel(bool bevel);
  QString Caption() const { return caption_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRgb colour_;
  QString caption_;
  bool bevel_;
};

// A label that, while its automatic size is on, fits its size to its text and font.
class TLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TLabel(QWidget* parent = nullptr, const QString& text = {});
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  void SetCaption(const QString& text);
  void FitToText();

 private:
  bool autoSize_ = true;
};

// A rectangle or rounded rectangle filled with a colour.
class TShape : public QWidget {
  Q_OBJECT
 public:
  TShape(QWidget* parent, bool rounded);
  void SetFill(QRgb colour);
  QRgb Fill() const { return fill_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool rounded_;
  QRgb fill_ = qRgb(255, 255, 255);
};

// A picture that reports clicks. A double click reports one click, for its first press and
// release; the release that ends the double click is no second click.
class TPicture : public QLabel {
  Q_OBJECT
 public:
  TPicture(QWidget* parent, const QPixmap& picture, bool centred);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  menu::ClickTracker clicks_;
};

// A paint box: draws nothing of its own and hands its painting to a handler.
class TPaintBox : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  std::function<void(QPainter&)> onPaint;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace menu_widgets

class TForm4 : public QWidget {
  Q_OBJECT
 public:
  using TPanel = menu_widgets::TPanel;
  using TLabel = menu_widgets::TLabel;
  using TShape = menu_widgets::TShape;
  using TPicture = menu_widgets::TPicture;
  using TPaintBox = menu_widgets::TPaintBox;

  explicit TForm4(QWidget* parent = nullptr);
  ~TForm4() override;

  // The monitor's parameter memory and the navigation state, for the window's users and tests.
  menu::ParameterStore& Store() { return store_; }
  const menu::Navigator& Navigation() const { return navigator_; }
  int ChoiceCount() const { return choiceCount_; }
  int ShownPage() const { return shownPage_; }
  const ChartSet& Charts() const { return charts_; }

  // The design's controls stand on ClientArea, as large as their extent; where the window is
  // smaller than that (a 1366 x 768 screen), ClientScroll scrolls it.
  QScrollArea* ClientScroll = nullptr;
  QWidget* ClientArea = nullptr;

  // Design-time controls, by their object names.
  TPanel* HeaderPanel;
  TLabel* Label1;
  TPicture* btnZurueck;
  TPicture* btnExit;
  TPanel* TestPanel;
  std::array<TPanel*, 4> BlindPanels;  // Blind1Panel ... Blind4Panel
  TPanel* DetailsPanel;
  TLabel* DetailValue;
  TLabel* DetailLabel;
  TPaintBox* PaintBox1;
  QSlider* DetailSlider;
  TPanel* Panel;
  TPanel* Panel1;
  TPanel* Panel2;
  TLabel* Label3;
  TLabel* Label6;
  TShape* Shape1;
  TPaintBox* PaintBox2;
  TPaintBox* PaintBox3;
  QScrollArea* ScrollBox1;
  QTimer* Timer1;  // hold: 200 ms
  QTimer* Timer2;  // transition: 25 ms, for the whole run

  // Controls built at creation.
  struct ItemTile {
    TPanel* panel;
    TLabel* caption;
    TLabel* value;
    TLabel* more;
  };
  std::array<ItemTile, menu::kItemTileCount> itemTiles{};
  struct ChoiceTile {
    TPanel* panel;
    TLabel* label;
  };
  std::array<ChoiceTile, menu::kChoiceTileCount> choiceTiles{};
  struct MonitorEntry {
    TPanel* panel;
    TShape* shape;
    std::array<TLabel*, 4> labels;
    std::array<QLineEdit*, 2> edits;
  };
  static constexpr int kMonitorCount = 7;
  std::array<MonitorEntry, kMonitorCount> monitorList{};

  // Pages.
  void BuildPage(TPanel* panel, int code);
  void StyleLabel(TLabel* label, std::string_view text, int style);
  void RefreshItemTile(int code);
  void ShowItemDetail(int code);
  void MarkChoice(int key);
  void PanelOnClick(QObject* sender);
  void DetailOnClick(QObject* sender);
  void DetailSliderChange();
  void PaintBox1Paint(QPainter& painter);

  // Navigation.
  void PanelOnDoubleClick(QObject* sender);
  void PanelMouseDown(QObject* sender);
  void PanelMouseUp(QObject* sender);
  void Timer1Timer();
  void Timer2Timer();
  void btnZurueckClick();
  bool AnimateTransition(int code);
  void OpenSubPage(int code);

  // Monitor list.
  void BuildMonitorList(int n);
  void Shape1MouseEnter(QObject* sender);
  void Shape1MouseLeave(QObject* sender);
  void ScrollBox1MouseWheel(int delta);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FormCreate();
  void CreateDesignControls();
  // A detail area that closes takes its slider out of reach of the keys.
  void CloseDetail();
  void LightEntry(QObject* sender, QRgb colour);

  menu::ParameterStore store_;
  menu::Navigator navigator_;
  menu::ClickTracker clicks_;
  ChartSet charts_;
  int choiceCount_ = 0;
  int shownPage_ = 0;
};

}  // namespace lxa
