/*
 * Builds the card for one site pack. A cover sits above the pack's name, shown in up to two lines.
 * The cover is a remote picture cropped to a 1.33 aspect, or a placeholder face when the pack has
 * no image. A SelectableCard wraps them, fills the whole widget and turns a click into opened. An
 * optional version badge at the bottom-right and an optional delete button at the top-right float
 * outside any layout and are placed on every resize.
 */
#include "site_packs/site_pack_card.h"

#include "core/controls/icons.h"
#include "core/controls/remote_picture.h"
#include "core/controls/selectable_card.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"

#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

namespace tarvik {

namespace {

// Width over height: a 260 px wide cover is 195 px tall.
constexpr double coverAspect = 1.33;
constexpr int coverLargestWidth = 260;

// The placeholder keeps the same height-for-width as a real cover, so cards with and without
// images line up.
class MissingCover : public QWidget {
public:
  explicit MissingCover(double aspect) : m_aspect(aspect)
  {
    setObjectName(QStringLiteral("missingCover"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  // Layouts query heightForWidth only when this returns true.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return qRound(width / m_aspect); }
  QSize sizeHint() const override { return QSize(160, qRound(160 / m_aspect)); }

protected:
  void paintEvent(QPaintEvent *) override
  {
    QPainter p(this);
    p.setFont(textFont(24));
    p.setPen(Colors::grey);
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("(>_<)"));
  }

private:
  double m_aspect;
};

} // namespace

QWidget *makeMissingCover(double aspect)
{
  return new MissingCover(aspect);
}

SitePackCard::SitePackCard(const Json &pack, bool deletable, QWidget *parent) : QWidget(parent), m_pack(pack)
{
  setObjectName(QStringLiteral("sitePackCard"));
  auto *column = new QWidget;
  auto *layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  const QString image = jsonText(jsonAt(pack, "image"));
  QWidget *cover = nullptr;
  if (image.isEmpty()) {
    cover = makeMissingCover(coverAspect);
  } else {
    auto *picture = new RemotePicture(image, RemotePicture::Fit::Cover, coverAspect);
    // Pack cards are laid out in grids of cards at most this wide.
    picture->setLargestShown(QSize(coverLargestWidth, qCeil(coverLargestWidth / coverAspect)));
    cover = picture;
  }
  layout->addWidget(cover);
  layout->addSpacing(10);
  TextLabel *name = titleText(jsonText(jsonAt(pack, "name")), {.color = {}, .maxLines = 2, .onTap = {}});
  name->setObjectName(QStringLiteral("packName"));
  name->setInnerMargin(QMargins(5, 0, 5, 0));
  layout->addWidget(name);
  layout->addStretch(1);

  m_card = new SelectableCard(column, 0.5, false, QMargins(5, 5, 5, 5), this);
  m_card->setCursor(Qt::PointingHandCursor);
  // A click anywhere on the card is forwarded as opened.
  connect(m_card, &SelectableCard::clicked, this, &SitePackCard::opened);

  const QString version = jsonText(jsonAt(pack, "version"));
  if (!version.isEmpty()) {
    // The badge is a child of the card widget but not in the layout; resizeEvent positions it.
    m_badge = new QLabel(QStringLiteral("v") + version, this);
    m_badge->setObjectName(QStringLiteral("versionBadge"));
    m_badge->setTextFormat(Qt::PlainText);
    // The badge lets clicks through to the card beneath it.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setStyleSheet(QStringLiteral("QLabel#versionBadge { color: white; background: rgba(0,0,0,138);"
                                          " padding: 3px 10px; border-top-left-radius: 5px; font-size: 12px; }"));
    m_badge->adjustSize();
  }

  if (deletable) {
    m_deleteButton = new QToolButton(this);
    m_deleteButton->setObjectName(QStringLiteral("deletePackButton"));
    m_deleteButton->setFixedSize(18, 18);
    m_deleteButton->setFont(iconFont(14));
    m_deleteButton->setText(iconGlyph(Icons::trash));
    m_deleteButton->setToolTip(QStringLiteral("删除站包"));
    m_deleteButton->setCursor(Qt::PointingHandCursor);
    m_deleteButton->setStyleSheet(QStringLiteral("QToolButton { color: white; background: rgba(0,0,0,222);"
                                                 " border: none; border-radius: 5px; padding: 0; }"
                                                 "QToolButton:hover { background: rgba(0,0,0,255); }"));
    connect(m_deleteButton, &QToolButton::clicked, this, &SitePackCard::deleteRequested);
  }
}

void SitePackCard::resizeEvent(QResizeEvent *event)
{
  QWidget::resizeEvent(event);
  // The SelectableCard is not in a layout, so it is resized by hand to cover the whole widget.
  m_card->setGeometry(rect());
  if (m_badge) {
    // The badge is re-measured, then pinned flush to the bottom-right corner and raised above the
    // card.
    m_badge->adjustSize();
    m_badge->move(width() - m_badge->width(), height() - m_badge->height());
    m_badge->raise();
  }
  if (m_deleteButton) {
    // The delete button sits 3 px in from the top-right corner and is raised so it stays clickable
    // above the card.
    m_deleteButton->move(width() - m_deleteButton->width() - 3, 3);
    m_deleteButton->raise();
  }
}

} // namespace tarvik
