#pragma once

#include "core/base/json.h"
#include "core/shell/completion.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QAbstractButton;

namespace tarvik {

// The box of a dialog or alert. It is shown as a layer inside the window: a dimmed backdrop over
// the page (and over lower dialogs), the box centred above it.
class DialogBase : public QWidget {
  Q_OBJECT
public:
  explicit DialogBase(QWidget *parent = nullptr);
  void done(std::optional<Json> result = std::nullopt); // closes the layer; nullopt = cancelled
  bool isDone() const { return m_completion.isDone(); }

  // Form dialogs close on a tap on the backdrop and on Escape; alerts do not.
  void setDismissible(bool dismissible) { m_dismissible = dismissible; }
  bool isDismissible() const { return m_dismissible; }
  void setBackdropColor(const QColor &color) { m_backdrop = color; }
  QColor backdropColor() const { return m_backdrop; }

  Completion<std::optional<Json>> completion() const { return m_completion; }

signals:
  void finished();

protected:
  void closeEvent(QCloseEvent *event) override; // QWidget::close() cancels the dialog
  void paintEvent(QPaintEvent *event) override;

private:
  Completion<std::optional<Json>> m_completion;
  bool m_dismissible = true;
  QColor m_backdrop = QColor::fromRgba(0x8A000000);
};

// Shows `dialog` modally over the current page and any open dialogs; completes when it closes.
QCoro::Task<std::optional<Json>> showDialog(DialogBase *dialog);
// Shows without waiting (the caller keeps the box and may await its completion()).
void openDialogLayer(DialogBase *dialog);

// Tests: the top open dialog or alert (nullptr when none), and every open one, bottom first.
QWidget *topDialogLayer();
QList<DialogBase *> openDialogs();
// Tests: the first visible button under `root` whose text is `text`.
QAbstractButton *findButton(QWidget *root, const QString &text);
// Tests: clicks the button `text` of the top dialog; false when there is none.
bool pressDialogButton(const QString &text);

} // namespace tarvik
