#include "LossPanel.h"

#include <QMouseEvent>
#include <QTimer>
#include <utility>

#include "ReceptionToolTip.h"

TLossPanel::TLossPanel(QWidget* parent, const TIdUDPServer& server,
                       std::function<std::uint64_t()> memoryTrimmed)
    : QLabel(parent),
      server_(server),
      toolTip_(new TReceptionToolTip(this, server, std::move(memoryTrimmed))) {
  setObjectName(QStringLiteral("SBarLosses"));
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setTextFormat(Qt::PlainText);
  setAccessibleDescription(QStringLiteral("Verluste und Abweisungen"));
  setCursor(Qt::PointingHandCursor);
  // Hidden explicitly, so that a status bar that takes it keeps it hidden.
  hide();
  auto* timer = new QTimer(this);
  timer->setInterval(RefreshInterval);
  connect(timer, &QTimer::timeout, this, &TLossPanel::Refresh);
  timer->start();
  Refresh();
}

void TLossPanel::Refresh() {
  const QString summary = LossSummaryText(server_);
  if (summary == text()) return;
  setText(summary);
  setVisible(!summary.isEmpty());
}

void TLossPanel::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
  event->accept();
}

void TLossPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLabel::mouseReleaseEvent(event);
  // Taken here: passed on to the status bar, the release would hide the tip again.
  event->accept();
  if (rect().contains(event->position().toPoint())) toolTip_->ShowNow();
}
