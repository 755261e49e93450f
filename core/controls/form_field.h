#pragma once

#include <QList>
#include <QString>
#include <optional>

class QEvent;
class QWidget;

namespace tarvik {

// A box that holds fields and hears when the operator changes one of them: a dialog, which then
// keeps what was typed from a stray tap beside it.
class FieldEditListener {
public:
  virtual void fieldEdited() = 0;

protected:
  ~FieldEditListener() = default;
};

// Tells the nearest listener that holds `field` that the operator changed it (nothing when no
// box holds it).
void reportFieldEdit(QWidget *field);

// What the three input fields share: the owner's check, the red outline of a failed check and the
// live checking that follows it.
class FormField {
public:
  virtual ~FormField() = default;
  // Runs the owner's check; nullopt when valid. Marks nothing.
  virtual std::optional<QString> checkError() = 0;
  // A failed check: red outline and live checking until the field loses focus (or passes).
  void setInvalid(bool invalid);
  bool isInvalid() const { return m_invalid; }
  // Whether the field checks itself after every change (after a failed check, until focus leaves).
  // How the field reports its failure as a toast (notice or error).
  virtual void showFailureToast(const QString &message) = 0;
  // Whether what the operator changes here is work the box keeps (see FieldEditListener); a
  // search box's text is not.
  void setReportsEdits(bool reports) { m_reportsEdits = reports; }

protected:
  // The operator changed the field.
  void reportEdit();
  // The editor that carries the outline.
  virtual QWidget *outlinedEditor() const = 0;
  // For the editor's focus-out: live checking ends when the user leaves the field (not when
  // another window or a popup takes the focus), and the outline goes back to normal.
  void endLiveCheckOnLeaving(const QEvent *focusOut);

  bool m_live = false;

private:
  bool m_invalid = false;
  bool m_reportsEdits = true;
};

// Checks one field as a form does: a pass clears its red outline; a failure turns it red and shows
// its message as a toast (held back while the overlay shows a spinner, or when the field already
// checks itself live). True when it passed.
bool checkField(FormField *field);

// Validates `fields` in order and stops at the first failure: that field turns red and its
// message shows as a toast (held back only while the overlay shows a spinner, or when the
// field already checks itself live); the fields after it are not checked. Whether the form
// passes never depends on the overlay. True when every field passed.
bool validateFields(const QList<FormField *> &fields);

} // namespace tarvik
