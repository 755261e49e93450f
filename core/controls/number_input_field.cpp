/*
 * Builds a number field from a line edit and two step arrows, and holds the last text the owner
 * was told (m_accepted) so that a rejected keystroke can be undone. Typing goes through
 * userEdited, which parses the text and checks the minimum before reporting it; the arrows go
 * through applyStep; value falls back to the minimum when the text is empty or unreadable.
 */
#include "core/controls/number_input_field.h"

#include "core/controls/field_style.h"
#include "core/controls/icons.h"
#include "core/controls/overlay.h"
#include "core/controls/theme.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace tarvik {

namespace {

QToolButton *arrowButton(uint codePoint, const QString &tooltip)
{
  auto *button = new QToolButton;
  button->setAutoRaise(true);
  // NoFocus keeps the keyboard focus in the line edit when an arrow is clicked.
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(iconFont(16));
  button->setText(iconGlyph(codePoint));
  button->setToolTip(tooltip);
  button->setFixedSize(20, 18);
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; color: %1; }"
                                       "QToolButton:hover { color: %2; }")
                            .arg(colorCss(Colors::black54), Colors::accent.name()));
  return button;
}

} // namespace

std::optional<double> parseFieldNumber(const QString &text)
{
  const QString trimmed = text.trimmed();
  bool ok = false;
  // The text is tried first as an integer. The C locale then accepts a dot decimal such as 1.5 but
  // rejects 1,5, and isfinite turns away inf and nan. Empty text fails both and gives nullopt.
  const qlonglong whole = trimmed.toLongLong(&ok);
  if (ok)
    return double(whole);
  const double real = QLocale::c().toDouble(trimmed, &ok);
  if (ok && std::isfinite(real))
    return real;
  return std::nullopt;
}

QString formatFieldNumber(double value)
{
  // 3.0 prints as 3 and 2.5 as 2.5; integral values of 1e15 and above go to the 15-digit g form,
  // e.g. 1e+15.
  if (std::floor(value) == value && std::fabs(value) < 1e15)
    return QString::number(qint64(value));
  return QString::number(value, 'g', 15);
}

NumberInputField::NumberInputField(const QString &hint, const QString &initialValue, QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit), m_accepted(initialValue)
{
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  m_edit->setPlaceholderText(hint);
  m_edit->setText(initialValue);
  m_edit->setStyleSheet(fieldStyleSheet(QStringLiteral("QLineEdit"), QMargins(15, 15, 15, 15), 14));
  m_edit->setFont(textFont(14));
  m_edit->installEventFilter(this);
  row->addWidget(m_edit, 1);
  auto *arrows = new QVBoxLayout;
  arrows->setSpacing(0);
  arrows->setContentsMargins(0, 0, 0, 0);
  QToolButton *up = arrowButton(Icons::dropUp, QStringLiteral("增加"));
  QToolButton *down = arrowButton(Icons::dropDown, QStringLiteral("减少"));
  up->setObjectName(QStringLiteral("stepUp"));
  down->setObjectName(QStringLiteral("stepDown"));
  arrows->addStretch(1);
  arrows->addWidget(up);
  arrows->addWidget(down);
  arrows->addStretch(1);
  row->addLayout(arrows);
  setFocusProxy(m_edit);

  connect(m_edit, &QLineEdit::textEdited, this, &NumberInputField::userEdited);
  connect(m_edit, &QLineEdit::editingFinished, this, [this] {
    // An empty field stood for the minimum while it was edited; now it shows it too.
    if (m_edit->text().trimmed().isEmpty()) {
      m_edit->setText(formatFieldNumber(m_minimum));
      m_accepted = m_edit->text();
    }
  });
  connect(up, &QToolButton::clicked, this, &NumberInputField::stepUp);
  connect(down, &QToolButton::clicked, this, &NumberInputField::stepDown);
}

void NumberInputField::setBoxHeight(int px)
{
  // Vertical padding drops to zero because the fixed height now sets the box size.
  m_edit->setStyleSheet(fieldStyleSheet(QStringLiteral("QLineEdit"), QMargins(12, 0, 12, 0), 14));
  m_edit->setFixedHeight(px);
}

NumberInputField::~NumberInputField()
{
  // ~QWidget clears the focus after our members are gone, and the editor's focus-out then emits
  // editingFinished; the `this` context only disconnects in ~QObject, later still.
  m_edit->removeEventFilter(this);
  disconnect(m_edit, nullptr, this, nullptr);
}

void NumberInputField::setInitialValue(const QString &text)
{
  // While m_keepUserText is set, what the user typed is kept and a new initial value is ignored.
  if (m_keepUserText)
    return;
  setText(text);
}

QString NumberInputField::text() const
{
  return m_edit->text();
}

void NumberInputField::setText(const QString &text)
{
  m_edit->setText(text);
  m_accepted = text;
}

double NumberInputField::value() const
{
  if (m_edit->text().trimmed().isEmpty())
    return m_minimum;
  return parseFieldNumber(m_edit->text()).value_or(m_minimum);
}

void NumberInputField::userEdited(const QString &text)
{
  // An emptied field is checked as the minimum, so clearing it is allowed, but m_accepted keeps
  // the empty text.
  const QString s = text.isEmpty() ? QString::number(m_minimum) : text;
  const std::optional<double> number = parseFieldNumber(s);
  if (!number) {
    // Back to what the owner was last told, so field and owner agree.
    m_edit->setText(m_accepted);
    showNoticeToast(QStringLiteral("请勿输入非数字的其它字符"));
    return;
  }
  // A minimum of 0 turns the lower bound off, so -3 is accepted then. With a minimum of 1, typing
  // 0 restores the last accepted text and shows a toast.
  if (m_minimum != 0 && *number < m_minimum) {
    m_edit->setText(m_accepted);
    showNoticeToast(QStringLiteral("不能小于") + QString::number(m_minimum));
    return;
  }
  m_accepted = text;
  reportEdit();
  // The cursor hides while typing; the event filter brings the I-beam back on the next mouse move,
  // enter or press.
  m_edit->setCursor(Qt::BlankCursor);
  if (m_live)
    setInvalid(checkError().has_value());
  if (m_onChanged)
    m_onChanged(*number);
}

void NumberInputField::stepUp()
{
  // Text that does not parse counts as 0, so a step up from it gives 1.
  const double current = parseFieldNumber(m_edit->text()).value_or(0);
  applyStep(current + 1);
}

void NumberInputField::stepDown()
{
  // Unreadable text counts as minimum + 1, so the step lands on the minimum. With a minimum of 2,
  // the text 2.5 steps to max(1.5, 2) = 2, and 2 does not move.
  const double current = parseFieldNumber(m_edit->text()).value_or(m_minimum + 1);
  if (current <= m_minimum)
    return;
  applyStep(std::max(current - 1, double(m_minimum)));
}

void NumberInputField::applyStep(double value)
{
  m_edit->setText(formatFieldNumber(value));
  m_accepted = m_edit->text();
  reportEdit();
  // The validator runs on every step, but its result marks the field only while live checking is
  // on.
  if (m_validator) {
    const std::optional<QString> error = m_validator(value);
    if (m_live)
      setInvalid(error.has_value());
  }
  if (m_onChanged)
    m_onChanged(value);
}

std::optional<QString> NumberInputField::checkError()
{
  if (!m_validator)
    return std::nullopt;
  return m_validator(value());
}

QWidget *NumberInputField::outlinedEditor() const
{
  return m_edit;
}

void NumberInputField::showFailureToast(const QString &message)
{
  if (!m_live)
    showErrorToast(message);
}

bool NumberInputField::eventFilter(QObject *watched, QEvent *event)
{
  if (watched == m_edit) {
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter ||
        event->type() == QEvent::MouseButtonPress)
      m_edit->setCursor(Qt::IBeamCursor);
    // Focus leaving the editor goes to endLiveCheckOnLeaving, and the event still passes on to the
    // base filter.
    if (event->type() == QEvent::FocusOut)
      endLiveCheckOnLeaving(event);
  }
  return QWidget::eventFilter(watched, event);
}

} // namespace tarvik
