#pragma once

#include "core/base/json.h"
#include "core/shell/framed_page.h"

#include <QCoro/QCoroTask>

class QScrollArea;

namespace tarvik {

class AlertBox;
class CarrierSitesPanel;
class LabeledCheckbox;
class PageFrame;
class TextInputField;

// "/code/web_detail": one ad-code item. The three ad types get their code made from an image, a
// text and a link per ad; a custom script or a replaced file is typed. Saving an item that
// websites carry updates them; the websites that carry it are listed on the right, and the item
// can be taken off any of them.
class AdCodeDetailPage : public FramedPage {
  Q_OBJECT
public:
  explicit AdCodeDetailPage(qint64 codeId, QWidget *parent = nullptr);

  // A type box ticked (the type) or unticked (no type).
  QCoro::Task<void> setType(QString base, bool ticked);
  // An ad text, link or the file path changed (`key` "text", "link" or "file").
  QCoro::Task<void> setField(QString key, int index, QString value);
  // A dropped picture for ad `index`.
  QCoro::Task<void> dropImage(int index, QStringList paths);
  QCoro::Task<void> save();
  void deleteItem();

  // Tests.
  qint64 codeId() const { return m_codeId; }
  const Json &item() const { return m_item; }
  TextInputField *codeField() const { return m_code; }
  CarrierSitesPanel *sitesPanel() const { return m_panel; }
  // The code field typed by hand.
  void editCode(const QString &script);

protected:
  void firstShown() override;

private:
  QCoro::Task<void> start();
  QCoro::Task<void> regenerate();
  QCoro::Task<void> dropGeneratedCode(bool fromAdType);
  QCoro::Task<void> saveConfirmed(AlertBox *alert);
  QCoro::Task<void> deleteConfirmed(AlertBox *alert, bool backToWebsites);
  void applySaved(const Json &item);
  void renderFrame();
  void renderForm();
  QWidget *buildTypeRow();
  QWidget *buildAdRows();
  QWidget *buildImageDrop(int index, const QString &emptyText);
  QWidget *labelledRow(const QString &label, QWidget *content, bool top = false);
  TextInputField *setupField(const QString &hint, const char *key, int index);
  QString base() const;
  qint64 carriedBy() const;

  qint64 m_codeId;
  Json m_item;
  Json m_savedItem;             // what the back button hands to the list: only saved data
  QString m_lastGenerated;      // the code as last made from the fields
  bool m_keepHandEdits = false; // the operator chose to keep a hand-edited code
  bool m_asking = false;
  QScrollArea *m_formScroll = nullptr;
  TextInputField *m_code = nullptr;
  CarrierSitesPanel *m_panel = nullptr;
};

} // namespace tarvik
