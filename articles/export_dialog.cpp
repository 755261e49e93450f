/*
 * Builds the article export dialog and keeps every control in step with one JSON form, m_form,
 * which starts from the stored options. Each control change goes through setFormat, toggleField or
 * setFlag. Each of these edits m_form and then calls redraw, so the widgets are always set from
 * the form and never read back. redraw also hides the field row and the prefix box for EXCEL and
 * shrinks the content area to match. Submitting stores the form and closes the dialog with it as
 * the result.
 */
#include "articles/export_dialog.h"

#include "articles/export_form.h"
#include "core/controls/form_parts.h"
#include "core/controls/labeled_checkbox.h"
#include "core/controls/segmented_choice.h"
#include "core/controls/text_builders.h"

#include <QHBoxLayout>

namespace tarvik {

namespace {

// The content area's width never changes. Its height is kTxtHeight while the TXT-only rows show
// and kExcelHeight when they are hidden.
constexpr int kContentWidth = 400;
constexpr int kTxtHeight = 180;
constexpr int kExcelHeight = 120;

// Each export field's form key is paired with its box label. This order is the order of the boxes
// in the row, and it matches exportFields in export_form.cpp.
const std::pair<const char *, const char16_t *> kFields[] = {
    {"title", u"标题"}, {"keywords", u"关键词"}, {"description", u"摘要"}, {"content", u"内容"}};

LabeledCheckbox *checkBox(const QString &label, bool value, std::function<void(bool)> onChanged)
{
  auto *box = new LabeledCheckbox(value, 18, plainText(label, {}, 14, QFont::Bold));
  box->setOnChanged(std::move(onChanged));
  return box;
}

// True only when the form's "field" entry is an array holding exactly the string `field`. A
// non-array entry reads as unchecked.
bool holdsField(const Json &form, const char *field)
{
  const Json &fields = jsonAt(form, "field");
  return fields.is_array() && std::find(fields.begin(), fields.end(), Json(field)) != fields.end();
}

// Boxes sit at the left with the stretch after them, so the row does not spread them across the
// width.
QWidget *boxRow(const QList<QWidget *> &boxes)
{
  auto *row = new QWidget;
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  for (QWidget *box : boxes)
    layout->addWidget(box);
  layout->addStretch(1);
  return row;
}

} // namespace

ArticleExportDialog::ArticleExportDialog(QWidget *parent)
    : FormDialog(QStringLiteral("导出文章"), Json::object(), parent), m_form(storedExportForm())
{
  m_content = new QWidget;
  m_content->setFixedWidth(kContentWidth);
  auto *column = new QVBoxLayout(m_content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(15);

  // The choice starts on TXT (index 0). The redraw at the end of the constructor moves it to the
  // stored format.
  m_format = new SegmentedChoice({QStringLiteral("TXT"), QStringLiteral("EXCEL")}, 0);
  connect(m_format, &SegmentedChoice::picked, this,
          [this](int index) { setFormat(index == 0 ? QStringLiteral("txt") : QStringLiteral("excel")); });
  column->addWidget(labeledRow(QStringLiteral("格式"), boxRow({m_format})));

  QList<QWidget *> fieldBoxes;
  for (const auto &[field, label] : kFields) {
    const QString name = QString::fromLatin1(field);
    // The lambda captures `name` by value because the loop's locals end with the loop. The box's
    // new value is ignored, because toggleField flips the name's presence in the list.
    LabeledCheckbox *box =
        checkBox(QString::fromUtf16(label), holdsField(m_form, field), [this, name](bool) { toggleField(name); });
    m_fieldBoxes.insert(name, box);
    fieldBoxes << box;
  }
  m_fieldRow = labeledRow(QStringLiteral("字段"), boxRow(fieldBoxes));
  column->addWidget(m_fieldRow);

  m_prefix = checkBox(QStringLiteral("增加前缀"), jsonBool(m_form["prefix"]),
                      [this](bool value) { setFlag("prefix", value); });
  m_clearHtml = checkBox(QStringLiteral("清除html标签"), jsonBool(m_form["clear_html"]),
                         [this](bool value) { setFlag("clear_html", value); });
  column->addWidget(labeledRow(QStringLiteral("其他"), boxRow({m_prefix, m_clearHtml})));
  column->addStretch(1);

  column->addLayout(footer({.onSubmit = [this] { submitArticleExport(); }}));
  contentLayout()->addWidget(m_content);
  // Applies the stored format's visibility, values and height before the dialog first shows.
  redraw();
}

bool ArticleExportDialog::showsTxtOptions() const
{
  return !m_fieldRow->isHidden();
}

void ArticleExportDialog::setFormat(const QString &ext)
{
  m_form["ext"] = toStd(ext);
  redraw();
}

void ArticleExportDialog::toggleField(const QString &field)
{
  toggleExportField(m_form, field);
  redraw();
}

void ArticleExportDialog::setFlag(const char *key, bool value)
{
  m_form[key] = value;
  redraw();
}

void ArticleExportDialog::redraw()
{
  // Anything other than exactly "excel", including a missing ext, is treated as TXT.
  const bool txt = jsonText(m_form["ext"]) != u"excel";
  m_format->setSelected(txt ? 0 : 1);
  // Fields and prefix are offered for TXT only; with EXCEL they keep their values.
  m_fieldRow->setVisible(txt);
  m_prefix->setVisible(txt);
  // Every box is reset from the form, so after any change the boxes show exactly what m_form
  // holds.
  for (auto it = m_fieldBoxes.cbegin(); it != m_fieldBoxes.cend(); ++it)
    it.value()->setValue(holdsField(m_form, toStd(it.key()).c_str()));
  m_prefix->setValue(jsonBool(m_form["prefix"]));
  m_clearHtml->setValue(jsonBool(m_form["clear_html"]));
  // For example, switching to EXCEL hides two rows' worth of options and drops the height from 180
  // to 120.
  m_content->setFixedHeight(txt ? kTxtHeight : kExcelHeight);
}

void ArticleExportDialog::submitArticleExport()
{
  // Once the dialog is done, a further submit is ignored, so the form is stored and done() is
  // called at most once.
  if (isDone())
    return;
  storeExportForm(m_form);
  done(m_form);
}

QCoro::Task<std::optional<Json>> showArticleExportDialog()
{
  const std::optional<Json> result = co_await showDialog(new ArticleExportDialog);
  co_return result;
}

} // namespace tarvik
