/*
 * Lets other threads run work on the main thread and wait for its end. RunAndWait queues the
 * address of a task and sleeps until Run marks it done; ServePending and ServeUntil take tasks out
 * and call Run. One mutex guards the queue, the done flags, the wake-up function and the
 * notification count, and one condition variable announces their changes. Work and callbacks run
 * without the mutex, so they may use the queue themselves.
 */
#include "MainThreadQueue.h"

#include <unistd.h>

#include <exception>
#include <utility>

// Lives on the stack of RunAndWait, while pending_ holds only its address; the wait for `done`
// keeps it alive while the main thread runs it.
struct MainThreadQueue::Task {
  std::function<void()> work;
  std::exception_ptr error;
  bool done = false;  // guarded by the queue's mutex
};

MainThreadQueue& MainThreadQueue::Instance() {
  static MainThreadQueue queue;
  return queue;
}

bool MainThreadQueue::IsMainThread() {
  // The first thread of a Linux process has the process's id as its thread id.
  thread_local const bool isMain = gettid() == getpid();
  return isMain;
}

void MainThreadQueue::RunAndWait(std::function<void()> work) {
  if (IsMainThread()) {
    work();
    return;
  }
  Task task{std::move(work), nullptr, false};
  std::function<void()> wakeUp;
  std::unique_lock lock(mutex_);
  pending_.push_back(&task);
  // Only the first task in an empty queue needs a wake-up; later ones are served along with it.
  if (pending_.size() == 1) wakeUp = wakeUp_;
  changed_.notify_all();
  if (wakeUp) {
    lock.unlock();
    wakeUp();
    lock.lock();
  }
  changed_.wait(lock, [&task] { return task.done; });
  lock.unlock();
  if (task.error) std::rethrow_exception(task.error);
}

void MainThreadQueue::Run(Task& task) {
  try {
    task.work();
  } catch (...) {
    task.error = std::current_exception();
  }
  // Once `done` is set and the mutex released, the waiting thread may destroy the task, so nothing
  // may touch it after this block.
  std::lock_guard lock(mutex_);
  task.done = true;
  changed_.notify_all();
}

std::size_t MainThreadQueue::ServePending() {
  std::deque<Task*> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(pending_);
  }
  for (Task* task : taken) Run(*task);
  return taken.size();
}

bool MainThreadQueue::ServeUntil(const std::function<bool()>& done,
                                 std::chrono::milliseconds timeout) {
  const bool forever = timeout == std::chrono::milliseconds::max();
  const auto deadline = forever ? std::chrono::steady_clock::time_point{}
                                : std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  for (;;) {
    // A Notify() after this snapshot is seen below, so none is lost between
    // testing `done` and waiting.
    const unsigned long seen = notifications_;
    lock.unlock();
    if (done()) return true;
    lock.lock();
    if (!pending_.empty()) {
      Task* task = pending_.front();
      pending_.pop_front();
      lock.unlock();
      Run(*task);
      lock.lock();
      continue;
    }
    if (notifications_ != seen) continue;
    if (forever) {
      changed_.wait(lock);
    } else if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && pending_.empty() &&
               notifications_ == seen) {
      lock.unlock();
      return done();
    }
  }
}

void MainThreadQueue::Notify() {
  std::lock_guard lock(mutex_);
  ++notifications_;
  changed_.notify_all();
}

void MainThreadQueue::SetWakeUp(std::function<void()> wakeUp) {
  std::unique_lock lock(mutex_);
  wakeUp_ = std::move(wakeUp);
  // Work handed over before the function was set has woken nobody's event loop, so the call is
  // made up for here.
  if (pending_.empty() || !wakeUp_) return;
  std::function<void()> call = wakeUp_;
  lock.unlock();
  call();
}
