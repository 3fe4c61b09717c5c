#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>

#include "StreamStatistics.h"

class QLabel;
class QTableWidget;
class TStreamChart;

// The page "Statistik": what TStreamStatistics counted since the start or
// the last clearing, as figures, a chart of the last ten minutes, the count
// per severity and the ten heaviest senders. Takes the figures at most once
// per RefreshInterval and never while hidden: a page out of sight costs
// nothing. A double click on a severity or a sender asks for the list
// filtered by it. Main thread only; `statistics` must outlive it.
class TStatisticsPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds RefreshInterval{1000};

  explicit TStatisticsPage(TStreamStatistics& statistics, QWidget* parent = nullptr);

  // Takes the figures and shows them now.
  void Refresh();
  // How often the figures were taken; for tests.
  std::uint64_t RefreshCount() const { return refreshes_; }

  QLabel* LB_Total = nullptr;
  QLabel* LB_Rate = nullptr;
  QLabel* LB_Highest = nullptr;
  TStreamChart* Chart = nullptr;
  // Emergency to Debug: severity, count, share.
  QTableWidget* TV_Severities = nullptr;
  // At most ten: host name, peer, count, share, time of the last message.
  QTableWidget* TV_Senders = nullptr;
  // How exact the sender counts are, once they are not exact.
  QLabel* LB_SenderAccuracy = nullptr;

 signals:
  void SeverityChosen(int severity);
  // `wholeHost` is false where only the start of the sender's host name was
  // counted, which no row shows as it is; an empty `host` is a sender without one.
  void SenderChosen(const QString& host, const QString& peer, bool wholeHost);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void CreateFigures();
  void CreateTables();
  void ShowFigures(const TStreamFigures& figures);
  void ShowSeverities(const TStreamFigures& figures);
  void ShowSenders(const TStreamFigures& figures);
  void RefreshWhenDue();

  TStreamStatistics& statistics_;
  QTimer refresh_;
  QElapsedTimer sinceRefresh_;
  std::uint64_t refreshes_ = 0;
};
