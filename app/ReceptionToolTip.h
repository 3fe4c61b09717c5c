#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;
class TIdUDPServer;
struct TReceptionReport;

// The German text that names how many datagrams reception lost and why,
// summed over its sockets, the receive calls that failed, and the receive
// buffers that the system granted; after those its TCP connections and what
// TCP lost and why, once TCP was asked for or counted anything; why IPv6 or
// TCP is not received when it was asked for but failed; and last, when the
// bind helper is installed but this user may not run it, the group to join.
QString ReceptionLossText(const TReceptionReport& report);
// The same with a line for the rows that the list removed to stay within its
// memory bound, `memoryTrimmed` of them, after the lines of the losses.
QString ReceptionLossText(const TReceptionReport& report, std::uint64_t memoryTrimmed);
// Both of the server's Report() now.
QString ReceptionLossText(const TIdUDPServer& server);
QString ReceptionLossText(const TIdUDPServer& server, std::uint64_t memoryTrimmed);

// What reception lost and refused, for the status bar: "Verluste: N" for the
// messages lost (UDP and TCP, every cause) or shortened, "Abgewiesen: M" for
// the TCP connections refused, closed for room or closed for a framing
// error, each only when not 0, joined by ", "; empty while both are 0.
QString LossSummaryText(const TReceptionReport& report);
QString LossSummaryText(const TIdUDPServer& server);

// Keeps the tooltip of `panel` at ReceptionLossText(server), with the count
// that `memoryTrimmed` gives when there is one: set at once and
// again whenever the tooltip is about to show, so it is current without
// polling. A child of the panel; the server must outlive every event that the
// panel gets. Main thread only.
class TReceptionToolTip : public QObject {
  Q_OBJECT

 public:
  TReceptionToolTip(QWidget* panel, const TIdUDPServer& server,
                    std::function<std::uint64_t()> memoryTrimmed = {});

  void Refresh();
  // Refreshes and shows the tooltip at once at the panel, as a click asks.
  void ShowNow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* panel_;
  const TIdUDPServer& server_;
  std::function<std::uint64_t()> memoryTrimmed_;
};
