#pragma once

#include "core/dialogs/form_dialog.h"
#include "products/product_logic.h"

#include <QSet>
#include <memory>

class QStackedWidget;

namespace tarvik {

class CardGridView;
class FileDropArea;
class ImportSiteCard;
class PageRefresher;
class PagedList;
class SelectableCard;
class TextLabel;

// "批量导入商品": products from one of the websites (an import task the backend runs, followed
// by polling its log every second, with a stop per website) or from a CSV file dropped on the
// dialog (imported at once).
class ProductImportDialog : public FormDialog {
  Q_OBJECT
public:
  enum class Source { Web, Csv };

  explicit ProductImportDialog(QWidget *parent = nullptr);

  // The site list and the first log, under the spinner; then the log poll starts.
  QCoro::Task<void> start();
  void chooseSource(Source source);

  QCoro::Task<void> importFromSite(qint64 webId);
  QCoro::Task<void> stopImport(qint64 webId);
  QCoro::Task<void> importFiles(QStringList paths);

  PagedList *sites() const { return m_sites; }
  CardGridView *grid() const { return m_grid; }
  ImportSiteCard *cardFor(qint64 webId) const;
  PageRefresher *poll() const { return m_poll; }
  SelectableCard *sourceCard(Source source) const;
  // Products came in while the dialog was open: a CSV import, or a website import started or seen
  // ending. Shared, so that the opener can read it once the dialog is gone.
  std::shared_ptr<bool> importedAny() const { return m_imported; }

private:
  QWidget *buildSources();
  QWidget *buildDropZone();
  QWidget *makeCard(const Json &site, QWidget *parent);
  void showLog();
  void announceEnded(const Json &before);
  void showSitePane();
  void showDragOver(bool over);
  QCoro::Task<bool> loadImportLog();
  QCoro::Task<void> tick();

  Source m_source = Source::Web;
  PagedList *m_sites;
  CardGridView *m_grid;
  QStackedWidget *m_right;
  QStackedWidget *m_sitePane;
  SelectableCard *m_webCard;
  SelectableCard *m_csvCard;
  FileDropArea *m_drop;
  QWidget *m_dropIcon;
  TextLabel *m_dropText;
  PageRefresher *m_poll;
  Json m_log = Json::object();
  QSet<qint64> m_stopped; // imports the operator stopped: their end is not announced
  std::shared_ptr<bool> m_imported = std::make_shared<bool>(false);
};

// Opens the dialog over the page; completes when it has closed, with whether anything was
// imported meanwhile (the opener's list is then stale).
QCoro::Task<bool> showProductImportDialog();

} // namespace tarvik
