#pragma once

// Holding the result of a dialog's or page's task that a test starts and lets run, while it drives
// the layers the task opened.

#include <QCoro/QCoroTask>
#include <memory>
#include <utility>

template <typename T>
struct Outcome {
  bool done = false;
  T value{};
};

// Runs `task` to its end on its own; `out` is filled and marked done when it returns.
template <typename T>
QCoro::Task<void> keep(QCoro::Task<T> task, Outcome<T> *out)
{
  out->value = co_await std::move(task);
  out->done = true;
}

// The same for a test that may return while the task still runs: the outcome lives as long as
// the task.
template <typename T>
QCoro::Task<void> keep(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
  out->value = co_await std::move(task);
  out->done = true;
}
