#pragma once

#include "core/controls/busy.h"
#include "core/controls/overlay.h"
#include "core/controls/number_input_field.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/dialog_host.h"
#include "support/standin_client.h"

#include <QLineEdit>
#include <QPlainTextEdit>

// The shared stand-in client fixture with websites made directly in the backend, and the ways a
// person fills the SEO pages' forms.
struct SeoFixture : StandinClient {
  SeoFixture() : StandinClient(QStringLiteral("Qm4sT8vB1nX6cZ0aL3kJ7hG2fD9pW5eR")) {}

  qint64 addSite(const char *domain, const char *title, qint64 gid)
  {
    const standin::Json none = standin::Json::object();
    standin::Call call(*backend, none, backend->database());
    return standin::addWebsite(call, standin::Json{{"domain", domain}, {"title", title}, {"gid", gid}, {"host_id", 1},
                                                   {"host_name", "主机"}, {"status", 1}});
  }

  // Waits until no request runs any more.
  static bool settled() { return QTest::qWaitFor([] { return tarvik::busyCount() == 0; }, 10000); }

  template<typename T>
  static T *topDialog()
  {
    T *dialog = nullptr;
    (void)QTest::qWaitFor([&dialog] { return (dialog = qobject_cast<T *>(tarvik::topDialogLayer())) != nullptr; }, 5000);
    return dialog;
  }

  static void type(tarvik::TextInputField *field, const QString &text)
  {
    if (auto *line = qobject_cast<QLineEdit *>(field->editor())) {
      line->selectAll();
      line->insert(text);
    } else if (auto *multi = qobject_cast<QPlainTextEdit *>(field->editor())) {
      multi->setPlainText(text);
    }
  }

  static void type(tarvik::NumberInputField *field, const QString &text)
  {
    field->editor()->selectAll();
    field->editor()->insert(text);
  }

  static void closeEverything()
  {
    for (tarvik::DialogBase *dialog : tarvik::openDialogs())
      dialog->close();
    tarvik::hideLoading();
    QTest::qWait(50);
  }
};

template<typename T>
struct Outcome {
  bool done = false;
  T value{};
};

template<typename T>
QCoro::Task<void> keep(QCoro::Task<T> task, Outcome<T> *out)
{
  out->value = co_await std::move(task);
  out->done = true;
}
