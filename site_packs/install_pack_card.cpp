/*
 * Builds the detail card of a site pack: a cover on the left and, beside it, the name, a line of
 * facts and the description. The cover is the remote `image` or a placeholder, with a 预览 badge
 * laid over it when the pack has a `preview` address. The facts line shows the version, support
 * contact and base system only when they are present; the last two are tappable links. cmsHomePage
 * turns a base system name into its project home page for that link.
 */
#include "site_packs/install_pack_card.h"

#include "core/controls/remote_picture.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "core/dialogs/alerts.h"
#include "site_packs/site_pack_card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int coverWidth = 200;
// The cover height is qRound(200 / 1.33) = qRound(150.38) = 150 px.
constexpr double coverAspect = 1.33;

QWidget *coverOf(const Json &pack)
{
  const QString image = jsonText(jsonAt(pack, "image"));
  // Without an image, a placeholder of the same aspect takes its place.
  QWidget *picture = image.isEmpty() ? makeMissingCover(coverAspect)
                                     : new RemotePicture(image, RemotePicture::Fit::Cover, coverAspect);
  picture->setFixedSize(coverWidth, qRound(coverWidth / coverAspect));
  const QString preview = jsonText(jsonAt(pack, "preview"));
  if (preview.isEmpty())
    return picture;
  // The picture and the badge share one grid cell, so the badge is drawn over the picture's
  // top-left corner.
  auto *holder = new QWidget;
  holder->setFixedSize(picture->size());
  auto *grid = new QGridLayout(holder);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(picture, 0, 0);
  TextLabel *badge = plainText(QStringLiteral("预览"), Qt::white, 12);
  badge->setObjectName(QStringLiteral("previewBadge"));
  badge->setInnerMargin(QMargins(8, 2, 8, 2));
  badge->setAttribute(Qt::WA_StyledBackground, true);
  badge->setStyleSheet(
      QStringLiteral("background: %1; border-bottom-right-radius: 5px;").arg(colorCss(Colors::accent)));
  badge->setCursor(Qt::PointingHandCursor);
  badge->setOnTap([preview] { openInBrowser(preview); });
  grid->addWidget(badge, 0, 0, Qt::AlignTop | Qt::AlignLeft);
  return holder;
}

TextLabel *link(const QString &text, std::function<void()> onTap)
{
  TextLabel *label = plainText(text, QColor(0x21, 0x96, 0xF3), 13);
  label->setCursor(Qt::PointingHandCursor);
  label->setOnTap(std::move(onTap));
  return label;
}

QHBoxLayout *factsLine(const Json &pack)
{
  auto *line = new QHBoxLayout;
  line->setSpacing(4);
  const QString version = jsonText(jsonAt(pack, "version"));
  if (!version.isEmpty()) {
    line->addWidget(plainText(QStringLiteral("版本：v") + version, Colors::black54, 13));
    line->addSpacing(16);
  }
  const QString supporter = jsonText(jsonAt(pack, "dep_name"));
  if (!supporter.isEmpty()) {
    const QString site = jsonText(jsonAt(pack, "dep_site"));
    line->addWidget(plainText(QStringLiteral("技术支持："), Colors::black54, 13));
    // Tapping the supporter does nothing when dep_site is empty.
    line->addWidget(link(supporter, [site] {
      if (!site.isEmpty())
        openInBrowser(site);
    }));
    line->addSpacing(16);
  }
  // Keyed on presence, not on text, so a `base` key with empty text still shows the label.
  if (pack.contains("base")) {
    const QString base = jsonText(jsonAt(pack, "base"));
    line->addWidget(plainText(QStringLiteral("建站系统："), Colors::black54, 13));
    TextLabel *system = link(base, [base] {
      const QString page = cmsHomePage(base);
      // A system that cmsHomePage does not know gives no page, and the tap opens nothing.
      if (!page.isEmpty())
        openInBrowser(page);
    });
    system->setObjectName(QStringLiteral("packBase"));
    line->addWidget(system);
  }
  line->addStretch(1);
  return line;
}

} // namespace

QString cmsHomePage(const QString &base)
{
  // Case-sensitive substring tests run in this order and the first hit wins: "ZBlog PHP" gives the
  // ZBlog page, while "wordpress" matches nothing and gives an empty string.
  if (base.contains(QStringLiteral("WordPress")))
    return QStringLiteral("https://cn.wordpress.org/");
  if (base.contains(QStringLiteral("ZBlog")))
    return QStringLiteral("https://www.zblogcn.com/");
  if (base.contains(QStringLiteral("EYouCms")))
    return QStringLiteral("https://www.eyoucms.com/");
  return {};
}

InstallPackCard::InstallPackCard(const Json &pack, QWidget *parent) : QWidget(parent)
{
  setObjectName(QStringLiteral("installPackCard"));
  // Needed for a plain QWidget to paint the stylesheet's background and border; the
  // #installPackCard selector keeps that style off the child widgets.
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#installPackCard { background: white; border: 1px solid %1; border-radius: 8px; }")
                    .arg(colorCss(Colors::faintBorder)));
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(12, 12, 16, 12);
  row->setSpacing(16);
  row->addWidget(coverOf(pack), 0, Qt::AlignTop);

  auto *column = new QVBoxLayout;
  column->setSpacing(10);
  TextLabel *name = plainText(jsonText(jsonAt(pack, "name")), Colors::black87, 18, QFont::Bold);
  name->setObjectName(QStringLiteral("packName"));
  column->addWidget(name);
  column->addLayout(factsLine(pack));
  auto *descLine = new QHBoxLayout;
  descLine->setSpacing(0);
  const QString desc = jsonText(jsonAt(pack, "desc"));
  // The 简介 prefix appears only when there is a description, while the description label itself is
  // always added.
  if (!desc.isEmpty())
    descLine->addWidget(plainText(QStringLiteral("简介："), Colors::black54, 13), 0, Qt::AlignTop);
  TextLabel *description = bodyText(desc, {.color = Colors::grey, .maxLines = 4, .onTap = {}});
  description->setObjectName(QStringLiteral("packDesc"));
  descLine->addWidget(description, 1);
  column->addLayout(descLine);
  column->addStretch(1);
  row->addLayout(column, 1);
}

} // namespace tarvik
