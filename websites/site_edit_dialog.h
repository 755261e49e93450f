#pragma once

#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>
#include <optional>

namespace tarvik {

class DropdownSelect;
class TextInputField;

// Changes one website's domains, title and group. Loads the website and the groups when it opens
// and closes with the website's record as the backend saved it.
class SiteEditDialog : public FormDialog {
  Q_OBJECT
public:
  explicit SiteEditDialog(qint64 webId, QWidget *parent = nullptr);

  // Both loads, side by side under the spinner; a failed one leaves its part empty.
  QCoro::Task<void> load();
  QCoro::Task<std::optional<Json>> submit();

  TextInputField *domainField() const { return m_domain; }
  TextInputField *titleField() const { return m_title; }
  DropdownSelect *groupField() const { return m_group; }

private:
  void showValues();

  qint64 m_webId;
  TextInputField *m_domain;
  TextInputField *m_title;
  DropdownSelect *m_group;
};

// Opens the dialog; the website's saved record, or nothing.
QCoro::Task<std::optional<Json>> showSiteEditDialog(QWidget *context, qint64 webId);

} // namespace tarvik
