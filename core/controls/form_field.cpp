#include "core/controls/form_field.h"

#include "core/controls/field_style.h"
#include "core/controls/overlay.h"

#include <QFocusEvent>
#include <QWidget>

namespace tarvik {

void reportFieldEdit(QWidget *field)
{
  for (QWidget *w = field; w; w = w->parentWidget()) {
    if (auto *listener = dynamic_cast<FieldEditListener *>(w)) {
      listener->fieldEdited();
      return;
    }
  }
}

void FormField::reportEdit()
{
  if (m_reportsEdits)
    reportFieldEdit(outlinedEditor());
}

void FormField::setInvalid(bool invalid)
{
  m_invalid = invalid;
  if (invalid)
    m_live = true;
  setFieldInvalid(outlinedEditor(), invalid);
}

void FormField::endLiveCheckOnLeaving(const QEvent *focusOut)
{
  const auto reason = static_cast<const QFocusEvent *>(focusOut)->reason();
  if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
    m_live = false;
    setInvalid(false);
  }
}

bool checkField(FormField *field)
{
  const std::optional<QString> error = field->checkError();
  if (!error) {
    field->setInvalid(false);
    return true;
  }
  // A request in flight keeps its spinner; every other state takes the new message. Whether
  // the form passes does not depend on what the overlay shows.
  if (overlayKind() != OverlayKind::Busy)
    field->showFailureToast(*error);
  field->setInvalid(true);
  return false;
}

bool validateFields(const QList<FormField *> &fields)
{
  for (FormField *field : fields) {
    if (field && !checkField(field))
      return false;
  }
  return true;
}

} // namespace tarvik
