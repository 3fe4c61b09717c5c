#pragma once

#include <QObject>
#include <QString>

class QWidget;
class TIdUDPServer;

// The German text that names how many datagrams the server lost and why,
// summed over its bindings, the receive calls that failed, and the receive
// buffer that the system granted.
QString ReceptionLossText(const TIdUDPServer& server);

// Keeps the tooltip of `panel` at ReceptionLossText(server): set at once and
// again whenever the tooltip is about to show, so it is current without
// polling. A child of the panel; the server must outlive every event that the
// panel gets. Main thread only.
class TReceptionToolTip : public QObject {
  Q_OBJECT

 public:
  TReceptionToolTip(QWidget* panel, const TIdUDPServer& server);

  void Refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* panel_;
  const TIdUDPServer& server_;
};
