#include "StatusBar.h"

#include <QLabel>
#include <stdexcept>

namespace {

constexpr int kHeight = 19;
constexpr std::array<int, 2> kFixedWidths{120, 100};

QLabel* MakePanel(QWidget* parent, const char* name, const QString& role) {
  auto* panel = new QLabel(parent);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setTextFormat(Qt::PlainText);
  // The accessible name stays the panel's text, so a screen reader reads what
  // the panel shows; the description says which panel it is.
  panel->setAccessibleDescription(role);
  return panel;
}

}  // namespace

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName(QStringLiteral("SBar"));
  setFixedHeight(kHeight);
  panels_[0] = MakePanel(this, "SBarPanel0", QStringLiteral("Serverstatus"));
  panels_[1] = MakePanel(this, "SBarPanel1", QStringLiteral("Empfangene Meldungen"));
  panels_[2] = MakePanel(this, "SBarPanel2", QStringLiteral("Letzter Empfang"));
  for (std::size_t i = 0; i < kFixedWidths.size(); ++i) {
    panels_[i]->setFixedWidth(kFixedWidths[i]);
    addWidget(panels_[i]);
  }
  // A long last text never widens the window.
  panels_[2]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  addWidget(panels_[2], 1);
}

QLabel* TStatusBar::Panel(int index) const {
  if (index < 0 || index >= PanelCount) throw std::out_of_range("status bar panel");
  return panels_[static_cast<std::size_t>(index)];
}

QString TStatusBar::PanelText(int index) const { return Panel(index)->text(); }

void TStatusBar::SetPanelText(int index, const QString& text) { Panel(index)->setText(text); }
