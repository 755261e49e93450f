// Link groups: the batch text's rows, and the list and detail pages against the stand-in (a group
// saved with one failing row, rows removed and deleted at the next save, the group taken off a
// website and deleted, an empty search listing everything again).

#include "core/base/api_client.h"
#include "core/controls/busy.h"
#include "core/controls/card_grid.h"
#include "core/controls/overlay.h"
#include "core/controls/text_input_field.h"
#include "core/dialogs/dialog_host.h"
#include "core/shell/navigator.h"
#include "core/shell/page_frame.h"
#include "core/shell/paged_list.h"
#include "core/shell/route_table.h"
#include "support/page_support.h"
#include "support/test_main.h"
#include "support/wait_times.h"
#include "websites/carrier_sites_panel.h"
#include "websites/code_list_page.h"
#include "websites/link_group_detail_page.h"
#include "websites/link_group_logic.h"
#include "websites/register.h"
#include "websites_page_fixture.h"

#include <QAbstractButton>
#include <QTest>

using namespace tarvik;
using testing::current;
using testing::pressWhenAsked;
using testing::type;

class LinkGroupsTest : public QObject {
  Q_OBJECT
  WebsitesPageFixture f;

private slots:
  // Runs once before the first test function, so the routes pushed below, such as "/code/link",
  // resolve to the websites pages.
  void initTestCase() { WebsitesPageFixture::registerPages(); }
  void init() { f.start(); }
  void cleanup() { f.stop(); }

  // Each row gives the batch text, the rows expected in "txt => href" form, and whether the text
  // is refused.
  void batchText_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows"); // "txt => href"
    QTest::addColumn<bool>("refused");
    QTest::newRow("plain") << "茶|https://a.cn/" << QStringList{"茶 => https://a.cn/"} << false;
    // CR LF and a lone CR both end a line, so three rows come out.
    QTest::newRow("Windows line ends") << "a|x\r\nb|y\rc|z" << QStringList{"a => x", "b => y", "c => z"} << false;
    // The full-width bar splits a line just like the ASCII one.
    QTest::newRow("full-width bar") << "茶｜https://a.cn/" << QStringList{"茶 => https://a.cn/"} << false;
    // Only the first bar splits, so a bar inside the address stays in href.
    QTest::newRow("split at the first bar only")
        << "a|https://x.cn/?q=1|2" << QStringList{"a => https://x.cn/?q=1|2"} << false;
    // An empty href is kept as a row, not refused.
    QTest::newRow("nothing after the bar") << "a|" << QStringList{"a => "} << false;
    // Lines left empty add no row and are not an error.
    QTest::newRow("only line breaks") << "\n\r\n\n" << QStringList{} << false;
    // One line without a bar refuses the whole text. The valid first line is dropped too, and the
    // error names the second line as 第2行.
    QTest::newRow("a line without a bar") << "a|x\nno bar" << QStringList{} << true;
  }
  void batchText()
  {
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QFETCH(bool, refused);
    // 7 is the group id stamped on every parsed row, as the loop checks.
    const BatchLinks batch = parseBatchLinks(text, 7);
    QStringList got;
    for (const LinkRow &row : batch.rows) {
      QCOMPARE(row.gid, qint64(7));
      got << row.txt + QStringLiteral(" => ") + row.href;
    }
    QCOMPARE(got, rows);
    QCOMPARE(batch.error.has_value(), refused);
    if (refused)
      QVERIFY(batch.error->contains(QStringLiteral("第2行")));
  }

  // A new group: the backend numbers it with the first saved link; a failing row stays with its
  // message, the saved ones come back from the backend, and the page now edits that group.
  void newGroupWithOneFailingRow()
  {
    // A copy of the registered handler, taken before it is replaced, so the wrapper can hand every
    // other row to it.
    const standin::Handler original = *f.backend->registry().find(QStringLiteral("code.link.save"));
    // Only a row whose txt is 坏 is answered with a 400 failure; the others are saved as usual.
    f.backend->registry().replace(QStringLiteral("code.link.save"), [original](standin::Call &call) {
      if (call.text("txt") == u"坏")
        return standin::fail(400, QStringLiteral("链接地址格式错误"));
      return original(call);
    });
    QList<standin::Json> saves;
    f.record(QStringLiteral("code.link.save"), &saves);
    // Replaces the navigation stack with the link-group list, so the later pop lands on a newly
    // built list.
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/code/link"));
    auto *before = current<CodeListPage>();
    QVERIFY(before);
    // addEntry opens the detail page for a new group with one empty row.
    before->addEntry();
    auto *page = current<LinkGroupDetailPage>();
    QVERIFY(page);
    QCOMPARE(page->frame()->title(), QStringLiteral("增加链接组"));
    QCOMPARE(page->rows().size(), 1);
    // fields() is flat, two fields per row: txt at 2n and href at 2n+1. Row 3 therefore uses
    // fields 4 and 5.
    type(page->fields()[0], QStringLiteral("茶"));
    type(page->fields()[1], QStringLiteral("https://t.cn/"));
    page->addRow();
    // The third row is left empty on purpose for the check below.
    page->addRow();
    type(page->fields()[2], QStringLiteral("坏"));
    type(page->fields()[3], QStringLiteral("https://bad/"));
    // An empty row fails the check before anything is sent.
    QCoro::waitFor(page->save());
    QVERIFY(saves.isEmpty());
    // Dismisses the overlay left by the failed check before the next save.
    hideLoading();
    type(page->fields()[4], QStringLiteral("具"));
    type(page->fields()[5], QStringLiteral("https://t.cn/j"));
    QCoro::waitFor(page->save());

    // Three saves, one per row, the failing one included.
    QCOMPARE(saves.size(), 3);
    // The first save carries gid 0. The group id from the backend's answer is used by the later
    // saves, as saves[2] shows.
    QCOMPARE(jsonInt(jsonAt(saves[0], "gid")), qint64(0));
    const qint64 gid = page->gid();
    QVERIFY(gid > 0);
    QCOMPARE(jsonInt(jsonAt(saves[2], "gid")), gid);
    // Once the group has an id, the page edits it instead of creating one.
    QCOMPARE(page->frame()->title(), QStringLiteral("编辑链接组"));
    QCOMPARE(page->rows().size(), 3);
    // Saved rows take the ids the backend returned; the failing row keeps its text and the
    // backend's message.
    QVERIFY(page->rows()[0].id > 0 && page->rows()[1].id > 0);
    QCOMPARE(page->rows()[2].txt, QStringLiteral("坏"));
    QCOMPARE(page->rows()[2].error, QStringLiteral("链接地址格式错误"));
    QCOMPARE(overlayKind(), OverlayKind::NoticeToast);
    hideLoading();

    // Saving again sends the saved links with their ids: still two links in the group.
    page->removeRow(2);
    QCoro::waitFor(page->save());
    // Two rows remain in code_link for the group, so the second save updated the saved links by id
    // instead of inserting them again.
    QCOMPARE(f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM code_link WHERE gid = %1").arg(gid)), qint64(2));

    // Back to a fresh list, which lists the new group.
    Navigator::instance()->pop(page);
    // The list shown is a new page, not the one left at push time, and once loaded it lists the
    // new gid.
    QTRY_VERIFY(Navigator::instance()->currentPage() != before &&
                qobject_cast<CodeListPage *>(Navigator::instance()->currentPage()));
    auto *list = current<CodeListPage>();
    QVERIFY(list);
    QTRY_VERIFY(list->entries()->indexOf(Json(gid)) >= 0);
  }

  void removedLinksAndDeletion()
  {
    const qint64 site = f.addSite(QStringLiteral("a.com"));
    const qint64 other = f.addSite(QStringLiteral("b.com"));
    // Group 77 with two links, attached to both websites, so the sites panel starts with a total
    // of 2.
    f.sql(QStringLiteral(
        "INSERT INTO code_link (gid, txt, href) VALUES (77, 'a', 'https://a/'), (77, 'b', 'https://b/')"));
    f.sql(QStringLiteral("INSERT INTO code_link_relation (link_gid, web_id) VALUES (77, %1), (77, %2)")
              .arg(site)
              .arg(other));
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/code/link"));
    auto *list = current<CodeListPage>();
    QVERIFY(list);
    list->openEntry(Json{{"gid", 77}});
    auto *page = current<LinkGroupDetailPage>();
    QVERIFY(page);
    QCOMPARE(page->rows().size(), 2);
    QCOMPARE(page->sitesPanel()->sites()->total(), qint64(2));
    testing::saveShot(QStringLiteral("link_group_detail.png"));

    QList<standin::Json> deletions;
    f.record(QStringLiteral("code.link.delete"), &deletions);
    // Removing a saved row records its id in removedIds. The save sends one code.link.delete for
    // it and empties removedIds.
    page->removeRow(0);
    QCoro::waitFor(page->save());
    QCOMPARE(deletions.size(), 1);
    QVERIFY(page->removedIds().isEmpty());
    QCOMPARE(page->rows().size(), 1);
    QCoro::waitFor(page->save());
    QCOMPARE(deletions.size(), 1); // nothing left to delete: no empty deletion goes out

    // Set up before removeFromSite runs, because that call asks for confirmation and is waited on
    // synchronously below.
    pressWhenAsked(QStringLiteral("确定"));
    QCoro::waitFor(page->sitesPanel()->removeFromSite(site));
    QCOMPARE(page->sitesPanel()->sites()->total(), qint64(1));
    // Only the relation to the other website remains.
    QCOMPARE(f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM code_link_relation")), qint64(1));

    // An empty search lists the group's websites again.
    type(page->sitesPanel()->searchField(), QStringLiteral("zzz"));
    QCoro::waitFor(page->sitesPanel()->search());
    QCOMPARE(page->sitesPanel()->sites()->size(), 0);
    // The search field stays shown when a search finds nothing, so the search can still be
    // cleared.
    QVERIFY(page->sitesPanel()->searchField()->isVisibleTo(page));
    type(page->sitesPanel()->searchField(), QString());
    QCoro::waitFor(page->sitesPanel()->search());
    QCOMPARE(page->sitesPanel()->sites()->size(), 1);

    pressWhenAsked(QStringLiteral("确定"));
    // The confirmed deletion pops back to the same list object, which drops gid 77. The group's
    // links are gone from code_link.
    page->deleteGroup();
    QTRY_COMPARE(Navigator::instance()->currentPage(), list);
    QTRY_COMPARE(list->entries()->indexOf(Json(77)), -1);
    QCOMPARE(f.sqlInt(QStringLiteral("SELECT COUNT(*) FROM code_link WHERE gid = 77")), qint64(0));
  }

  void emptySearchListsEverything()
  {
    // Two groups, 11 and 12, each with one link whose text the search can match.
    f.sql(QStringLiteral(
        "INSERT INTO code_link (gid, txt, href) VALUES (11, 'tea', 'https://a/'), (12, 'shop', 'https://b/')"));
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/code/link"));
    auto *list = current<CodeListPage>();
    QVERIFY(list);
    QCOMPARE(list->entries()->size(), 2);
    testing::saveShot(QStringLiteral("link_group_list.png"));
    // The word tea matches only group 11.
    type(list->searchField(), QStringLiteral("tea"));
    QCoro::waitFor(list->search());
    QCOMPARE(list->entries()->size(), 1);
    // An empty search clears the filter and lists both groups again.
    type(list->searchField(), QString());
    QCoro::waitFor(list->search());
    QCOMPARE(list->entries()->size(), 2);
  }
};

TARVIK_TEST_MAIN(LinkGroupsTest)
#include "tst_link_groups.moc"
