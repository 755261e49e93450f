#pragma once

#include "core/dialogs/dialog_host.h"

#include <QMargins>

class QLabel;
class QVBoxLayout;

namespace tarvik {

// The shared form-dialog layout: a title row (title on the left, the close button on the right,
// inset dialogTitlePadding) over the content (inset dialogContentPadding).
class FormDialog : public DialogBase {
  Q_OBJECT
public:
  explicit FormDialog(const QString &title, QWidget *parent = nullptr);
  void setTitle(const QString &title);
  QString title() const;
  QVBoxLayout *contentLayout() const { return m_content; }
  QWidget *closeButton() const { return m_closeButton; }

private:
  QLabel *m_title;
  QWidget *m_closeButton;
  QVBoxLayout *m_content;
};

} // namespace tarvik
