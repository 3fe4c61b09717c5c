#pragma once

#include <QStatusBar>
#include <QString>
#include <array>

class QLabel;

// The main window's status bar: three panels side by side, 120 and 100
// pixels wide, the last reaching to the right edge, or to a widget that the
// window adds after them (addWidget). Main thread only.
class TStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  static constexpr int PanelCount = 3;

  explicit TStatusBar(QWidget* parent);

  // `index` 0..PanelCount-1; out-of-range indexes raise std::out_of_range.
  QString PanelText(int index) const;
  void SetPanelText(int index, const QString& text);
  QLabel* Panel(int index) const;

 private:
  std::array<QLabel*, PanelCount> panels_{};
};
