/*
 * Builds one row card from stacked children: a SelectableCard holding the title, domain and the
 * 预览/重构 links, a dark TapArea veil over it with a RowSpinner and the message, and the remove
 * button on top of both. The children are positioned by place() rather than by a layout. place()
 * runs from setRow and from resizeEvent, and raises the veil and the button each time so the
 * stacking holds. Each action lambda reads m_key when it is tapped, so after setRow changes the
 * key, the buttons act on the new key.
 */
#include "site_packs/ai_site_row_card.h"

#include "core/controls/button_builders.h"
#include "core/controls/icons.h"
#include "core/controls/selectable_card.h"
#include "core/controls/tap_area.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Black at alpha 170 of 255.
const QColor kVeilColor = QColor(0, 0, 0, 170);

// A ring of twelve fading strokes that turns while it is shown.
class RowSpinner : public QWidget {
public:
  // The spinner ignores the mouse, so taps pass through to the veil that copies the message.
  explicit RowSpinner(QWidget *parent = nullptr) : QWidget(parent)
  {
    setFixedSize(22, 22);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // 80 ms per step and 12 steps make about 0.96 s per turn.
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
      m_step = (m_step + 1) % 12;
      update();
    });
  }

protected:
  // The timer runs only while the spinner is shown, so hidden rows do not repaint.
  void showEvent(QShowEvent *) override { m_timer.start(); }
  void hideEvent(QHideEvent *) override { m_timer.stop(); }
  void paintEvent(QPaintEvent *) override
  {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < 12; ++i) {
      QColor color = Qt::white;
      // Stroke i gets alpha 0.15 + 0.85·((i+12−step)%12)/11, from 0.15 up to 1.0. Example at step
      // 3: stroke 2 gives (2+9)%12 = 11, so alpha 1.0; stroke 3 gives 0, so alpha 0.15. The bright
      // stroke moves one place each tick.
      color.setAlphaF(0.15 + 0.85 * double((i + 12 - m_step) % 12) / 11.0);
      p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
      // Each stroke runs from radius 6 to 10 in the 22 px box; twelve 30° turns close the ring.
      p.drawLine(QPointF(0, -6), QPointF(0, -10));
      p.rotate(30);
    }
  }

private:
  QTimer m_timer;
  int m_step = 0;
};

qint64 keyOf(const Json &row)
{
  return jsonInt(jsonAt(row, "row_key"));
}

} // namespace

AiSiteRowCard::AiSiteRowCard(const Json &row, Actions actions, QWidget *parent) : QWidget(parent), m_key(keyOf(row))
{
  auto *inner = new QWidget;
  auto *column = new QVBoxLayout(inner);
  column->setContentsMargins(12, 8, 12, 6);
  column->setSpacing(2);
  m_title = titleText({});
  m_title->setObjectName(QStringLiteral("rowTitle"));
  column->addWidget(m_title);
  m_domain = bodyText({}, {.color = {}, .maxLines = 1, .onTap = {}});
  column->addWidget(m_domain);
  column->addStretch(1);

  m_links = new QWidget;
  auto *links = new QHBoxLayout(m_links);
  links->setContentsMargins(0, 0, 0, 0);
  links->setSpacing(14);
  links->addStretch(1);
  // The lambda captures `this` and reads m_key at tap time, not at construction.
  m_preview = iconLabelLink(
      Icon{Icons::visibility, 14, {}}, [this, act = actions.preview] { act(m_key); }, QStringLiteral("预览"), {}, 2,
      true);
  m_preview->setObjectName(QStringLiteral("previewLink"));
  m_rebuild = iconLabelLink(
      Icon{Icons::rebuild, 14, {}}, [this, act = actions.rebuild] { act(m_key); }, QStringLiteral("重构"), {}, 2, true);
  m_rebuild->setObjectName(QStringLiteral("rebuildLink"));
  links->addWidget(m_preview);
  links->addWidget(m_rebuild);
  column->addWidget(m_links);
  m_card = new SelectableCard(inner, 0.5, false, {}, this);

  m_veil = new TapArea(this);
  m_veil->setObjectName(QStringLiteral("rowVeil"));
  m_veil->setTransparentHighlight(true);
  m_veil->setBackground(kVeilColor, 4);
  m_veil->setToolTip(QStringLiteral("点击复制"));
  auto *veilColumn = new QVBoxLayout(m_veil);
  veilColumn->setContentsMargins(36, 8, 36, 8);
  veilColumn->setSpacing(4);
  veilColumn->addStretch(1);
  m_spinner = new RowSpinner;
  veilColumn->addWidget(m_spinner, 0, Qt::AlignHCenter);
  m_message = smallText({}, {.color = QColor(Qt::white), .maxLines = 3, .onTap = {}});
  // The message lets taps through to the veil, so tapping the text also copies it.
  m_message->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  veilColumn->addWidget(m_message);
  veilColumn->addStretch(1);
  connect(m_veil, &TapArea::clicked, this, [this, act = actions.copyMessage] { act(m_key); });

  m_remove = iconButton(
      Icon{Icons::close, 14, Colors::grey}, [this, act = actions.remove] { act(m_key); }, 20,
      QStringLiteral("移除网站"));
  // Parented to the card itself rather than to a layout, so place() can pin it to the top-right
  // corner.
  m_remove->setParent(this);
  m_remove->setObjectName(QStringLiteral("removeRow"));
  m_remove->setCursor(Qt::PointingHandCursor);
  m_remove->setStyleSheet(
      QStringLiteral("QToolButton { background: rgba(255,255,255,0.85); border: none; border-radius: 10px; }"
                     "QToolButton:hover { background: white; }"));
  // setRow sets the key again, fills the texts and places the children.
  setRow(row);
}

void AiSiteRowCard::setRow(const Json &row)
{
  m_key = keyOf(row);
  const QString title = jsonText(jsonAt(row, "title"));
  m_title->setText(title.isEmpty() ? QStringLiteral("（待生成标题）") : title);
  m_title->setColor(title.isEmpty() ? Colors::grey : Colors::black87);
  m_domain->setText(jsonText(jsonAt(row, "domain")));
  // The links appear only once the row carries an "id".
  m_links->setVisible(row.contains("id"));
  const QString message = jsonText(jsonAt(row, "msg"));
  m_message->setText(message);
  // An empty "msg" hides both the veil and the spinner; any non-empty text shows both.
  m_veil->setVisible(!message.isEmpty());
  // The spinner turns while work is under way or waits to be taken up again.
  m_spinner->setVisible(!message.isEmpty());
  place();
}

QString AiSiteRowCard::titleLine() const
{
  // U+200B characters are stripped from the shown text before it is returned.
  return m_title->text().remove(QChar(0x200B));
}

QString AiSiteRowCard::message() const
{
  return m_message->text().remove(QChar(0x200B));
}

bool AiSiteRowCard::showsVeil() const
{
  // isHidden() reads the veil's own flag, so this holds even before the card is on screen, where
  // isVisible() would be false.
  return !m_veil->isHidden();
}

bool AiSiteRowCard::showsLinks() const
{
  return !m_links->isHidden();
}

void AiSiteRowCard::resizeEvent(QResizeEvent *event)
{
  QWidget::resizeEvent(event);
  place();
}

void AiSiteRowCard::place()
{
  m_card->setGeometry(rect());
  // The veil leaves the card's bottom pixel row uncovered.
  m_veil->setGeometry(rect().adjusted(0, 0, 0, -1));
  m_veil->raise();
  // 4 px in from the right and top edges.
  m_remove->move(width() - m_remove->width() - 4, 4);
  m_remove->raise();
}

} // namespace tarvik
