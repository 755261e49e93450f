#pragma once

#include "core/base/json.h"
#include "core/controls/action_gate.h"
#include "core/controls/completion.h"
#include "core/controls/form_field.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;

namespace tarvik {

// The box of a dialog or alert. It is shown as a layer inside the window: a dimmed backdrop over
// the page (and over lower dialogs), the box centred above it. While it is open the keys stay
// inside it: Tab cycles through its own controls, and nothing beneath it takes a key or a
// shortcut.
class DialogBase : public QWidget, public FieldEditListener {
  Q_OBJECT
public:
  explicit DialogBase(QWidget *parent = nullptr);
  // A dialog destroyed while its opener waits hands it "nothing" (unless a running action holds
  // the result back, see Action).
  ~DialogBase() override;

  void done(std::optional<Json> result = std::nullopt); // closes the layer; nullopt = cancelled
  bool isDone() const { return m_closed; }
  // What 取消 and the close button do: closes without a result, unless an action runs (the box
  // then stays open under the spinner until the action settles). False when it stayed open.
  bool cancel();

  // Form dialogs close on a tap on the backdrop and on Escape; alerts do not. No dialog does
  // while one of its actions runs or the overlay shows the spinner.
  void setDismissible(bool dismissible) { m_dismissible = dismissible; }
  bool canDismissNow() const;
  // Whether the operator changed a field of the box since it opened. A tap on the backdrop does
  // not drop that work: it closes only a box left as it opened (取消, the close button and Escape
  // still close an edited one). Pickers keep no edits: a choice made there is not typed work.
  bool isEdited() const { return m_edited; }
  void setKeepsEdits(bool keeps) { m_keepsEdits = keeps; }
  bool closesOnBackdropTap() const { return canDismissNow() && !(m_keepsEdits && m_edited); }
  void fieldEdited() override { m_edited = true; }

  Completion<std::optional<Json>> completion() const { return m_completion; }

  // The button that Enter presses: the form's main action. Enter presses it wherever the keys are
  // in the box (a one-line field, a choice list, the box itself or its layer, or nowhere), except
  // on a button, which takes Enter itself as it takes Space (取消 cancels, the close button
  // closes), and in a multi-line text box, where it starts a new line; a tap on the backdrop
  // leaves the keys where they were. A box without a text field opens with the keys on its main
  // button, one with text fields in its first field. A box whose panes each have their own foot
  // names each pane's main button; Enter presses the one shown.
  void setMainButton(QAbstractButton *button);
  QAbstractButton *mainButton() const; // the shown one; nullptr when none shows
  // What Enter does: presses the main button when it is shown and enabled, no action of the box
  // runs and the overlay does not cover the window. True when it pressed.
  bool pressMainButton();

  // One action of the dialog (a request and what follows it), held by the action's coroutine.
  // Only one runs at a time: a second press of any action control is refused while it runs.
  // The dialog's result waits for the action: should the dialog be closed meanwhile (the page
  // stack replaced under it) or destroyed, its opener gets what the action ends with.
  class Action {
  public:
    Action(Action &&other) noexcept;
    Action &operator=(Action &&) = delete;
    ~Action();
    // The dialog still exists and is open: the action may touch it.
    bool alive() const;
    DialogBase *dialog() const { return m_dialog; }
    // Ends the dialog with `result`: closes it while it is open; once it is gone, hands `result`
    // to its opener.
    void close(std::optional<Json> result);

  private:
    friend class DialogBase;
    Action(DialogBase *dialog, ActionGate::Ticket ticket);
    QPointer<DialogBase> m_dialog;
    Completion<std::optional<Json>> m_completion;
    std::optional<ActionGate::Ticket> m_ticket;
    bool m_live = true; // false once moved from
  };
  // An action when none runs; nothing while one does.
  std::optional<Action> beginAction();
  // `body` run as the dialog's one action (nothing happens while another runs). `body` holds the
  // action and may outlive the dialog, so it takes what it needs by value.
  QCoro::Task<void> runAsAction(std::function<QCoro::Task<void>(Action action)> body);
  bool isActionRunning() const { return m_gate.isRunning(); }

signals:
  void finished();

protected:
  void closeEvent(QCloseEvent *event) override; // QWidget::close() cancels the dialog
  void keyPressEvent(QKeyEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  bool focusNextPrevChild(bool next) override; // Tab cycles inside the box

private:
  Completion<std::optional<Json>> m_completion;
  ActionGate m_gate;
  bool m_closed = false;
  bool m_dismissible = true;
  bool m_keepsEdits = true;
  bool m_edited = false;
  QList<QPointer<QAbstractButton>> m_mainButtons;
};

// Shows `dialog` modally over the current page and any open dialogs; completes when it closes.
QCoro::Task<std::optional<Json>> showDialog(DialogBase *dialog);
// Shows without waiting (the caller keeps the box and may await its completion()).
void openDialogLayer(DialogBase *dialog);
// Shows `dialog`, then starts `load` (its first requests, a coroutine that checks its own guard
// after each await); completes when the dialog closes, whether or not the load has ended by then.
QCoro::Task<std::optional<Json>> showLoadingDialog(DialogBase *dialog, std::function<void()> load);

// Tests: the top open dialog or alert (nullptr when none), and every open one, bottom first.
QWidget *topDialogLayer();
QList<DialogBase *> openDialogs();
// Tests: the first visible button under `root` whose text is `text`.
QAbstractButton *findButton(QWidget *root, const QString &text);
// Tests: clicks the button `text` of the top dialog; false when there is none.
bool pressDialogButton(const QString &text);

} // namespace tarvik
