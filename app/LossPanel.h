#pragma once

#include <QLabel>
#include <chrono>
#include <cstdint>
#include <functional>

class QMouseEvent;
class TIdUDPServer;
class TReceptionToolTip;

// The status bar's panel after the three that the window always shows:
// absent while reception lost and refused nothing, then the short text of
// LossSummaryText, brought up to date every RefreshInterval. Its tooltip,
// and a click on it, show the figures of the tooltip of "Empfangen". The
// server must outlive the panel. Main thread only.
class TLossPanel : public QLabel {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds RefreshInterval{1000};

  TLossPanel(QWidget* parent, const TIdUDPServer& server,
             std::function<std::uint64_t()> memoryTrimmed = {});

  // Takes the counts now: shows the panel once there is something to tell.
  void Refresh();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  const TIdUDPServer& server_;
  TReceptionToolTip* toolTip_;
};
