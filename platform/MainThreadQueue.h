#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

// Work that other threads hand to the main thread (the process's first thread)
// and wait for. The main thread runs it when it serves the queue: from its event
// loop after a wake-up, or while it waits in ServeUntil. One process-wide queue.
class MainThreadQueue {
 public:
  static MainThreadQueue& Instance();

  MainThreadQueue() = default;
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // Any thread. Runs `work` on the main thread and returns when it has run there;
  // an exception that `work` raises is raised here again. Called on the main
  // thread itself, runs `work` at once.
  void RunAndWait(std::function<void()> work);

  // Main thread. Runs the work pending now, in the order it was handed over;
  // returns how much ran. Work handed over meanwhile waits for the next call.
  std::size_t ServePending();

  // Main thread. Serves the queue until `done()` holds or `timeout` passes;
  // returns done(). `done` is tested at the start, after every piece of work and
  // after every Notify(), so the thread that makes it true calls Notify().
  bool ServeUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds::max());

  // Any thread. Wakes ServeUntil to test its condition again.
  void Notify();

  // Any thread. Called (on the handing thread, without a lock held) whenever
  // the queue goes from empty to non-empty, and at once if work is pending when
  // it is set. The window posts an event to its loop here, which then calls
  // ServePending. Empty: nobody is woken but ServeUntil.
  void SetWakeUp(std::function<void()> wakeUp);

  // True on the process's first thread.
  static bool IsMainThread();

 private:
  struct Task;
  void Run(Task& task);

  std::mutex mutex_;
  std::condition_variable changed_;  // work handed over, work done, or Notify()
  std::deque<Task*> pending_;
  std::function<void()> wakeUp_;
  unsigned long notifications_ = 0;
};
