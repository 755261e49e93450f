#include "core/controls/text_input_field.h"

#include "core/controls/field_style.h"
#include "core/controls/overlay.h"
#include "core/controls/theme.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>

namespace tarvik {

namespace {
// The style's padding of a multi-line box; the rest of the field's padding is the document's margin.
constexpr int kMultiPadding = 5;

// The height of one laid-out line of mixed Chinese and Latin text: the Chinese glyphs come from a
// fallback font whose lines are taller than the field font's own metrics say.
int lineHeight(const QFont &font)
{
  QTextLayout layout(QStringLiteral("国Ag（）"), font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(10000);
  layout.endLayout();
  return qMax(QFontMetrics(font).lineSpacing(), qCeil(line.height()));
}
} // namespace

TextInputField::TextInputField(const QString &hint, QWidget *parent) : QWidget(parent), m_hint(hint)
{
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_line = new QLineEdit;
  m_line->setPlaceholderText(hint);
  m_line->installEventFilter(this);
  connect(m_line, &QLineEdit::textEdited, this, &TextInputField::userEdited);
  layout->addWidget(m_line);
  setFocusProxy(m_line);
  updateLook();
}

QWidget *TextInputField::editor() const
{
  return m_multi ? static_cast<QWidget *>(m_multi) : m_line;
}

void TextInputField::setReadOnly(bool readOnly)
{
  if (m_multi)
    m_multi->setReadOnly(readOnly);
  else
    m_line->setReadOnly(readOnly);
}

void TextInputField::setInitialValue(const QString &text)
{
  if (m_initialSet && m_keepUserText)
    return;
  m_initialSet = true;
  setText(text);
}

void TextInputField::setMaxLines(int lines)
{
  m_maxLines = qMax(1, lines);
  if (m_maxLines > 1 && !m_multi)
    setMultiLine(false, 0);
  updateLook();
}

void TextInputField::setObscureText(bool obscure)
{
  if (!m_multi)
    m_line->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

void TextInputField::setFontSize(int px)
{
  m_fontSize = px;
  updateLook();
}

void TextInputField::setContentPadding(const QMargins &padding)
{
  m_padding = padding;
  updateLook();
}

void TextInputField::setMultiLine(bool multiLine, int boxHeight)
{
  if (!m_multi) {
    m_multi = new QPlainTextEdit;
    m_multi->setPlainText(m_line->text());
    m_multi->setPlaceholderText(m_hint);
    m_multi->setReadOnly(m_line->isReadOnly());
    // Tab moves on to the next control, as in every form; a tab character can still be pasted.
    m_multi->setTabChangesFocus(true);
    m_multi->installEventFilter(this);
    m_multi->viewport()->installEventFilter(this);
    connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
      if (!m_settingText)
        userEdited(m_multi->toPlainText());
    });
    delete layout()->replaceWidget(m_line, m_multi); // the item that held the line is ours
    m_line->hide(); // until it is deleted it must not take the keys of a box opening now
    m_line->deleteLater();
    m_line = nullptr;
    setFocusProxy(m_multi);
  }
  if (multiLine) {
    // A tall box: lines never wrap, the box scrolls both ways.
    m_padding = QMargins(15, 15, 15, 15);
    m_multi->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_multi->setFixedHeight(boxHeight);
    m_maxLines = 100;
  } else {
    m_multi->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  }
  updateLook();
}

QString TextInputField::text() const
{
  return m_multi ? m_multi->toPlainText() : m_line->text();
}

void TextInputField::setText(const QString &text)
{
  m_settingText = true;
  if (m_multi) {
    m_multi->setPlainText(text);
    m_multi->moveCursor(QTextCursor::End);
  } else {
    m_line->setText(text);
    m_line->setCursorPosition(int(text.size()));
  }
  m_settingText = false;
}

void TextInputField::userEdited(const QString &text)
{
  editor()->setCursor(Qt::BlankCursor);
  // Live checking after a failed check, until the field loses the focus: the outline follows
  // every edit, red again when a later edit fails, without toasts.
  if (m_live)
    setInvalid(checkError().has_value());
  reportEdit();
  if (m_onChanged)
    m_onChanged(text);
  emit textEdited(text);
}

std::optional<QString> TextInputField::checkError()
{
  if (!m_validator)
    return std::nullopt;
  return m_validator(text());
}

void TextInputField::showFailureToast(const QString &message)
{
  if (!m_live)
    showNoticeToast(message);
}

void TextInputField::updateLook()
{
  QWidget *e = editor();
  // A multi-line box spends the padding common to all sides (beyond the style's own) as the
  // document's margin and the rest on each side as box padding (never less than the style's own),
  // so every side keeps its own padding (room for controls laid over the box).
  const int common = std::min({m_padding.left(), m_padding.top(), m_padding.right(), m_padding.bottom()});
  const int documentMargin = m_multi ? qMax(0, common - kMultiPadding) : 0;
  const auto side = [this, documentMargin](int padding) {
    return m_multi ? qMax(kMultiPadding, padding - documentMargin) : padding;
  };
  const QMargins boxPadding(side(m_padding.left()), side(m_padding.top()), side(m_padding.right()),
                            side(m_padding.bottom()));
  e->setStyleSheet(fieldStyleSheet(QLatin1String(m_multi ? "QPlainTextEdit" : "QLineEdit"), boxPadding, m_fontSize));
  e->setFont(textFont(m_fontSize));
  if (m_multi) {
    m_multi->document()->setDocumentMargin(documentMargin);
    if (m_maxLines > 1 && m_multi->lineWrapMode() != QPlainTextEdit::NoWrap) {
      // Room for every line whole: around the lines lie the document's margin, the style's
      // padding and the 1 px border; the view counts the last line as shown only with one more
      // pixel below it.
      m_multi->setFixedHeight(lineHeight(e->font()) * m_maxLines + 2 * (documentMargin + 1) + boxPadding.top() +
                              boxPadding.bottom() + 1);
    }
  }
}

bool TextInputField::eventFilter(QObject *watched, QEvent *event)
{
  const bool mine = watched == m_line || watched == m_multi || (m_multi && watched == m_multi->viewport());
  if (mine) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
      editor()->setCursor(Qt::IBeamCursor);
      if (m_onTap)
        m_onTap();
      break;
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::Enter:
      editor()->setCursor(Qt::IBeamCursor);
      break;
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent *>(event)->key();
      if (watched == m_line && m_onSubmitted && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        m_onSubmitted();
        return true;
      }
      break;
    }
    case QEvent::FocusOut:
      endLiveCheckOnLeaving(event);
      break;
    default:
      break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

} // namespace tarvik
