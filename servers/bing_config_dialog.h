#pragma once

#include "core/base/json.h"
#include "core/dialogs/form_dialog.h"

#include <QCoro/QCoroTask>

namespace tarvik {

class NumberInputField;
class TextInputField;

// "配置必应": the Bing Webmaster account of an SEO push task and its daily numbers. It works on a
// copy of the task's entry. Stored cookies are never shown: the field starts empty, names the
// stored ones by their last characters, and new cookies are sent only when typed. Closes with the
// saved task (`seo` of the answer).
class BingConfigDialog : public FormDialog {
  Q_OBJECT
public:
  // `storedCookies`: what the task's Bing account holds now (empty when none).
  BingConfigDialog(const Json &task, const QString &storedCookies, QWidget *parent = nullptr);

  QCoro::Task<std::optional<Json>> submitBingConfig();
  static QCoro::Task<void> openBingTutorial();

  // Tests.
  TextInputField *field(const QString &label) const;
  NumberInputField *numberField(const QString &label) const;

private:
  QWidget *row(const QString &label, QWidget *control);
  bool m_hasCookies;
};

} // namespace tarvik
