#pragma once

// Driving pages, dialogs and toasts as a user would, for the end-to-end tests of every area.
// Link `tarvik_test_pages` to use it.

#include "core/base/json.h"
#include "core/controls/busy.h"
#include "core/controls/overlay.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/navigator.h"
#include "support/standin_client.h"
#include "support/wait_times.h"

#include <QPointer>
#include <QString>
#include <QTest>
#include <QWidget>
#include <optional>

namespace tarvik {
class NumberInputField;
class TextInputField;
} // namespace tarvik

namespace testing {

constexpr int kWaitMs = kComesWithinMs;

// Opens `route` on top of the stack and waits until its page is shown and the spinner of its
// first load has gone (its data is in, or its failure is on screen). nullptr when the top page is
// not a T by then.
QWidget *openRoute(const QString &route, std::optional<tarvik::Json> arguments = std::nullopt);
template <typename T>
T *openPage(const QString &route, std::optional<tarvik::Json> arguments = std::nullopt)
{
  return qobject_cast<T *>(openRoute(route, std::move(arguments)));
}

// The top dialog or alert once it is a T (waits up to kWaitMs); nullptr otherwise.
QWidget *waitForTopLayer(const char *className);
template <typename T>
T *waitForDialog()
{
  return qobject_cast<T *>(waitForTopLayer(T::staticMetaObject.className()));
}

// The navigator's current page once it is a T and no request runs any more (waits up to kWaitMs);
// the last page seen otherwise (nullptr when it is not a T).
template <typename T>
T *current()
{
  T *page = nullptr;
  (void)QTest::qWaitFor(
      [&page] {
        page = qobject_cast<T *>(tarvik::Navigator::instance()->currentPage());
        return page && tarvik::busyCount() == 0;
      },
      kWaitMs);
  return page;
}

// The top dialog or alert once it is a T, by its exact type (waits up to kWaitMs); nullptr
// otherwise.
template <typename T>
T *topDialog()
{
  T *dialog = nullptr;
  (void)QTest::qWaitFor([&dialog] { return (dialog = qobject_cast<T *>(tarvik::topDialogLayer())) != nullptr; },
                        kWaitMs);
  return dialog;
}

// Waits until no request runs any more (a longer budget: a page's loads can queue up under load).
bool settled();

// Presses the button `label` of the next dialog or alert as soon as it is up: call it before the
// step that opens a modal layer and waits for it.
void pressWhenAsked(const QString &label);

// As the user typing into a field: its text is replaced, and the field reports every change.
void type(tarvik::TextInputField *field, const QString &text);
void type(tarvik::NumberInputField *field, const QString &text);

// Presses Tab (Backtab when `back`) where the keys are, as the operator would, until they reach
// `target`; false when they have not after `presses` presses.
bool tabTo(QWidget *target, bool back = false, int presses = 40);

// Waits until the overlay shows a toast (or notice) with `text`.
bool waitForToast(const QString &text);
// Waits until the spinner has gone; a failure toast that waits for a tap is tapped away, so the
// page takes input again. False when the spinner stayed.
bool settleOverlay();
// Waits for the button `text` in the top dialog or alert and presses it.
bool pressWhenShown(const QString &text);
// Answers the typed delete confirmation that is (or is about to be) on top: types "确认删除" and
// presses 删除.
bool confirmTypedDeletion();

// Closes every dialog and alert and clears the overlay; true once nothing shows any more.
bool clearLayers();
// clearLayers(), and a blank page in place of the whole page stack: the end of every page test.
void closeEverything();

// The window grabbed into $TARVIK_SHOT_DIR when that variable is set (looking at a page as a person
// would; never compared by a test), at 1024x700 and at 1366x800: <name>-1024.png, <name>-1366.png.
void saveShot(const QString &name);

} // namespace testing

// The stand-in with a signed-in administrator for page tests: start() in init(), stop() in
// cleanup() (which also closes every page and dialog).
struct PageFixture : StandinClient {
  using StandinClient::StandinClient;

  void start() { StandinClient::startSignedIn(); }

  void stop()
  {
    testing::closeEverything();
    StandinClient::stop();
  }
};
