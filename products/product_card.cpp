/*
 * Shows one product as a fixed-height row with a tick cell, a 100-pixel picture, and lines for
 * title, price, stock, SKU, categories and tags. Ticking emits tickChanged with the product id,
 * and tapping a chip emits categoryTapped or tagTapped with that chip's id and name, leaving the
 * response to whoever listens. setTicked and isTicked let the list keep the tick in step with its
 * own selection.
 */
#include "products/product_card.h"

#include "core/controls/flow_layout.h"
#include "core/controls/form_parts.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/remote_picture.h"
#include "core/controls/tap_area.h"
#include "core/controls/text_builders.h"
#include "core/controls/theme.h"
#include "products/product_logic.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

namespace {
constexpr int PictureSide = 100;
constexpr int ChipLineHeight = 23;

QWidget *pictureOf(const QString &image)
{
  if (image.isEmpty()) {
    // A product without an image shows a grey placeholder of the same size, so rows line up.
    auto *none = plainText(QStringLiteral("(>_<)"), Colors::grey, 14);
    none->setAlignment(Qt::AlignCenter);
    none->setFixedSize(PictureSide, PictureSide);
    return none;
  }
  // Pictures come from wherever the product was imported from; the cache fetches only http(s)
  // addresses, within its size and time limits.
  auto *picture = new RemotePicture(image, RemotePicture::Fit::Cover);
  picture->setFixedSize(PictureSide, PictureSide);
  return picture;
}
} // namespace

ProductCard::ProductCard(const Json &record, bool ticked, QWidget *parent)
    : SelectableCard(new QWidget, 0.5, false, QMargins(0, 8, 12, 8), parent), m_id(jsonInt(jsonAt(record, "id")))
{
  setFixedHeight(Height);
  auto *row = rowOf(child(), 12);

  // The whole cell ticks and unticks, not only the box.
  auto *tickCell = new TapArea;
  // The cell has no highlight of its own, so only the checkbox shows the state.
  tickCell->setTransparentHighlight(true);
  tickCell->setFixedWidth(44);
  auto *tickLayout = new QHBoxLayout(tickCell);
  tickLayout->setContentsMargins(0, 0, 0, 0);
  m_tick = new LabeledCheckbox(ticked, 18);
  tickLayout->addWidget(m_tick, 0, Qt::AlignCenter);
  m_tick->setOnChanged([this](bool value) { emit tickChanged(m_id, value); });
  // A click anywhere in the 44-pixel cell goes to tapBox, so the tick changes as if the box itself
  // were tapped.
  connect(tickCell, &TapArea::clicked, this, [this] { m_tick->tapBox(); });
  row->addWidget(tickCell);

  m_picture = pictureOf(jsonText(jsonAt(record, "image")));
  row->addWidget(m_picture, 0, Qt::AlignVCenter);

  auto *column = new QWidget;
  auto *lines = columnOf(column, 4);
  lines->addWidget(titleText(jsonText(jsonAt(record, "title"))));
  auto *facts = new QWidget;
  auto *factRow = rowOf(facts, 14);
  factRow->addWidget(plainText(priceRangeText(record), Colors::red, 14, QFont::Medium));
  factRow->addWidget(smallText(QStringLiteral("库存：") + jsonText(jsonAt(record, "stock_quantity")),
                               {.color = {}, .maxLines = 1, .onTap = {}}));
  auto *sku =
      smallText(QStringLiteral("SKU：") + jsonText(jsonAt(record, "sku")), {.color = {}, .maxLines = 1, .onTap = {}});
  // The SKU's width is ignored, so a long SKU is cut off rather than widening the row; stretch 1
  // gives it whatever width is left.
  sku->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  factRow->addWidget(sku, 1);
  lines->addWidget(facts);
  lines->addWidget(chipLine(QStringLiteral("分类："), jsonAt(record, "cate_list"), true));
  lines->addWidget(chipLine(QStringLiteral("标签："), jsonAt(record, "tag_list"), false));
  lines->addStretch();
  row->addWidget(column, 1);
}

QWidget *ProductCard::chipLine(const QString &label, const Json &items, bool categories)
{
  auto *line = new QWidget;
  // The line is fixed at 23 pixels, so however many chips the flow wraps, the card's height stays
  // the same.
  line->setFixedHeight(ChipLineHeight);
  auto *flow = new FlowLayout(8, 6, line);
  flow->setContentsMargins(0, 2, 0, 0);
  flow->addWidget(smallText(label));
  // When the list is missing or not an array, only the label shows.
  if (items.is_array()) {
    for (const Json &item : items) {
      const qint64 id = jsonInt(jsonAt(item, "id"));
      const QString name = jsonText(jsonAt(item, "name"));
      // id, name and categories are captured by value, so each chip reports its own item and the
      // right signal.
      auto *chip = smallText(name, {.color = Colors::accent, .maxLines = 1, .onTap = [this, id, name, categories] {
                                      if (categories)
                                        emit categoryTapped(id, name);
                                      else
                                        emit tagTapped(id, name);
                                    }});
      m_chips.append(chip);
      flow->addWidget(chip);
    }
  }
  return line;
}

void ProductCard::setTicked(bool ticked)
{
  m_tick->setValue(ticked);
}

bool ProductCard::isTicked() const
{
  // Reads the value the checkbox currently shows.
  return m_tick->shownValue();
}

} // namespace tarvik
