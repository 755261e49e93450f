#include "core/dialogs/form_dialog.h"

#include "core/controls/button_builders.h"
#include "core/dialogs/dialog_close_button.h"
#include "core/dialogs/dialog_launcher.h"
#include "core/controls/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

FormDialog::FormDialog(const QString &title, QWidget *parent) : DialogBase(parent)
{
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto *titleRow = new QHBoxLayout;
  titleRow->setContentsMargins(DialogLauncher::dialogTitlePadding);
  m_title = new QLabel(title);
  m_title->setTextFormat(Qt::PlainText);
  m_title->setFont(textFont(18, QFont::Medium));
  m_title->setStyleSheet(QStringLiteral("color: %1;").arg(colorCss(Colors::black87)));
  titleRow->addWidget(m_title, 1);
  m_closeButton = dialogCloseButton([this] { done(std::nullopt); });
  titleRow->addWidget(m_closeButton, 0, Qt::AlignTop);
  column->addLayout(titleRow);

  m_content = new QVBoxLayout;
  m_content->setContentsMargins(DialogLauncher::dialogContentPadding);
  m_content->setSpacing(0);
  column->addLayout(m_content, 1);
}

void FormDialog::setTitle(const QString &title) { m_title->setText(title); }

QString FormDialog::title() const { return m_title->text(); }

} // namespace tarvik
