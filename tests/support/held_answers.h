#pragma once

// Holding a method's answers in the stand-in while a test drives the client: the way to see what
// the client does while a request runs.

#include "support/standin_client.h"

#include <QMutex>
#include <QWaitCondition>
#include <memory>
#include <optional>

// The answers of one method held in the stand-in's worker: the backend has done its work (the
// record exists) while the client still waits for the answer.
class HeldAnswers {
public:
  // `answer` stands in for the method's own answer where the test does not need its work.
  void hold(StandinClient &f, const QString &method, std::optional<standin::Json> answer = std::nullopt)
  {
    const standin::Handler original = *f.backend->registry().find(method);
    f.backend->registry().replace(method, [original, answer, state = m_state](standin::Call &call) {
      const standin::Json result = answer ? *answer : original(call);
      QMutexLocker lock(&state->mutex);
      ++state->calls;
      // Bounded, so that a failed test never keeps the worker.
      while (!state->open && state->released.wait(&state->mutex, 10000)) {}
      return result;
    });
  }
  int calls() const
  {
    QMutexLocker lock(&m_state->mutex);
    return m_state->calls;
  }
  void release()
  {
    QMutexLocker lock(&m_state->mutex);
    m_state->open = true;
    m_state->released.wakeAll();
  }

private:
  struct State {
    QMutex mutex;
    QWaitCondition released;
    bool open = false;
    int calls = 0;
  };
  std::shared_ptr<State> m_state = std::make_shared<State>();
};
