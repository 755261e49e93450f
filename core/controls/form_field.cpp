#include "core/controls/form_field.h"

#include "core/controls/overlay.h"

namespace tarvik {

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
