#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <vector>

// Measures how late the main thread's event loop serves a timer: a precise
// timer asks for a tick every Interval; each tick records how much later than
// Interval after the previous one it came. Main thread only.
class LoopLatencyProbe : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds Interval{5};

  LoopLatencyProbe();
  void Start();
  void Stop();

  struct Figures {
    double p50Ms = 0;
    double p99Ms = 0;
    double maxMs = 0;
    std::size_t ticks = 0;
  };
  Figures Summary() const;

 private:
  void Tick();

  QTimer timer_;
  std::chrono::steady_clock::time_point last_;
  std::vector<double> latesMs_;
};
