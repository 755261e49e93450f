/*
 * Tests the home page with its start, online and local sections, dropping pack files on its drop
 * tile, deleting local packs, the update check and the user agreement, over SitePacksFixture,
 * which starts a test backend per case while init stores the accepted agreement version. Cases
 * shape the backend by replacing answers (answerWith), recording requests (record) or holding
 * answers (HeldAnswers). They open "/" through openHome, which waits for the global startup
 * status, and read the page through its accessors and the helpers tilesOf, textsUnder and
 * PaintedPlaces. cleanup closes dialogs and pages and waits for quiet before stopping the backend,
 * so that no request from one case reaches the next.
 */
#include "core/accounts/startup_check.h"
#include "core/base/api_client.h"
#include "core/base/record_list.h"
#include "core/controls/busy.h"
#include "core/controls/card_grid.h"
#include "core/controls/overlay.h"
#include "core/controls/remote_picture.h"
#include "core/controls/text_label.h"
#include "core/dialogs/alerts.h"
#include "core/shell/main_window.h"
#include "core/shell/navigator.h"
#include "core/shell/route_table.h"
#include "site_packs/home_page.h"
#include "site_packs/pack_drop_tile.h"
#include "site_packs/register.h"
#include "site_packs/site_pack_card.h"
#include "site_packs/start_tile.h"
#include "site_packs/user_agreement.h"
#include "site_packs_fixture.h"
#include "support/held_answers.h"
#include "support/page_support.h"
#include "support/quiet_time.h"
#include "support/test_main.h"
#include "support/wait_times.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>

using namespace tarvik;
using standin::Json;

namespace {

// The tiles and cards a grid shows, in reading order.
template <typename T>
QList<T *> tilesOf(CardGridView *grid)
{
  // Only direct children of the grid that are visible relative to it are taken; sorting by (y, x)
  // orders them row by row, then left to right.
  QList<T *> tiles;
  for (QWidget *child : grid->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    if (auto *tile = qobject_cast<T *>(child); tile && child->isVisibleTo(grid))
      tiles.append(tile);
  std::sort(tiles.begin(), tiles.end(),
            [](QWidget *a, QWidget *b) { return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x()); });
  return tiles;
}

int cellCount(CardGridView *grid)
{
  // Counts every visible direct child of any kind, so a drop tile or extra cell counts beside the
  // pack cards.
  return int(tilesOf<QWidget>(grid).size());
}

// Every text shown under `root` (labels of both kinds), without inserted break points.
QStringList textsUnder(QWidget *root)
{
  QStringList texts;
  if (!root)
    return texts;
  for (QLabel *label : root->findChildren<QLabel *>())
    texts.append(label->text());
  for (TextLabel *label : root->findChildren<TextLabel *>())
    texts.append(label->text().remove(QChar(0x200B)));
  return texts;
}

// Where the home page's three sections and its scroll bar are in the window at every frame painted
// (a null rectangle for each hidden one), each layout once in the order painted. The window is also
// painted at the first turn of the event loop after the page or a section shows, before the layout
// work the showing left queued, as a busy machine may paint it.
struct PaintedPlaces : QObject {
  // One entry per distinct layout, each holding four rectangles in the order start, online, local,
  // scroll bar; repeated paints of the same layout add nothing.
  QList<QList<QRect>> frames;

  static QList<QRect> placesOn(HomePage *page)
  {
    QList<QRect> places;
    for (QWidget *part : {page->startSection(), page->onlineSection(), page->localSection(),
                          static_cast<QWidget *>(page->scrollArea()->verticalScrollBar())})
      places.append(part->isVisible() ? QRect(part->mapTo(page->window(), QPoint(0, 0)), part->size()) : QRect());
    return places;
  }
  static bool blank(const QList<QRect> &places)
  {
    return std::all_of(places.cbegin(), places.cend(), [](const QRect &place) { return place.isNull(); });
  }
  // Also true when nothing has been painted yet.
  bool onlyBlank() const { return std::all_of(frames.cbegin(), frames.cend(), blank); }
  // Every recorded layout must be either fully blank or exactly the settled one; an intermediate
  // layout fails it.
  bool onlyBlankOr(const QList<QRect> &settled) const
  {
    return std::all_of(frames.cbegin(), frames.cend(),
                       [&settled](const QList<QRect> &places) { return blank(places) || places == settled; });
  }
  QString describe() const
  {
    static const QStringList names{QStringLiteral("开始建站"), QStringLiteral("在线站包"), QStringLiteral("本地站包"),
                                   QStringLiteral("scroll bar")};
    QStringList lines;
    for (const QList<QRect> &places : frames) {
      QStringList parts;
      for (int i = 0; i < places.size(); ++i)
        parts.append(names[i] + (places[i].isNull() ? QStringLiteral(" hidden")
                                                    : QStringLiteral(" at %1,%2 %3x%4")
                                                          .arg(places[i].x())
                                                          .arg(places[i].y())
                                                          .arg(places[i].width())
                                                          .arg(places[i].height())));
      lines.append(parts.join(QStringLiteral(", ")));
    }
    return QStringLiteral("frames painted:\n") + lines.join(QLatin1Char('\n'));
  }

  // Installed on the application, so it sees the events of every object; it always returns false,
  // so every event still reaches its target.
  bool eventFilter(QObject *watched, QEvent *event) override
  {
    if ((event->type() != QEvent::Paint && event->type() != QEvent::Show) || !Navigator::current())
      return false;
    auto *page = qobject_cast<HomePage *>(Navigator::current()->currentPage());
    if (!page || !page->isVisible())
      return false;
    if (event->type() == QEvent::Show) {
      // Showing the page or a section posts a high-priority User event, so the repaint in event()
      // comes at the next turn of the loop, ahead of normally posted layout work.
      if (watched == page || watched == page->startSection() || watched == page->onlineSection() ||
          watched == page->localSection()) {
        m_page = page;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
      }
      return false;
    }
    // A paint of any object records the current places, appended only when they differ from the
    // last entry.
    const QList<QRect> places = placesOn(page);
    if (frames.isEmpty() || frames.last() != places)
      frames.append(places);
    return false;
  }

protected:
  // Repaints the window at once, so a frame is painted and recorded before queued layout work has
  // run.
  bool event(QEvent *event) override
  {
    if (event->type() != QEvent::User)
      return QObject::event(event);
    if (m_page)
      m_page->window()->repaint();
    return true;
  }

private:
  // A QPointer, so a page deleted before the posted event runs gives null and no repaint.
  QPointer<HomePage> m_page;
};

// Sends a drag-enter and then a drop at the target's centre, both at once through sendEvent, with
// the paths as local-file URLs.
void dropFiles(QWidget *target, const QStringList &paths)
{
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString &path : paths)
    urls.append(QUrl::fromLocalFile(path));
  mime.setUrls(urls);
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

} // namespace

class HomePageTest : public QObject {
  Q_OBJECT
  SitePacksFixture f;

  // Opens "/" and waits until its loads are in (or failed).
  HomePage *openHome(std::optional<Json> arguments = std::nullopt)
  {
    // Returns nullptr when "/" is not a HomePage or the startup status stays false for
    // kComesWithinMs.
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/"), arguments);
    auto *page = qobject_cast<HomePage *>(Navigator::instance()->currentPage());
    if (!page)
      return nullptr;
    if (!QTest::qWaitFor([] { return jsonBool(jsonAt(GlobalState::startupStatus, "status")); },
                         testing::kComesWithinMs))
      return nullptr;
    return page;
  }

  QString addPackDirect(const QString &fileName, const QString &token = {})
  {
    // Adds a pack straight through the backend, without the page; returns the path on code 0 and
    // an empty string otherwise.
    const QString path = f.writeFile(fileName, true);
    const Json answer = f.handle(
        {{"method", "app.pack.add"}, {"pack_path", path.toStdString()}, {"access_token", token.toStdString()}});
    return answer["code"] == 0 ? path : QString();
  }

  QString tokenOf(const QString &username)
  {
    const Json answer = f.handle({{"method", "admin.login"},
                                  {"username", username.toStdString()},
                                  {"password", "pass-123456"},
                                  {"version", "26.07.05"}});
    // The login answer's data is decrypted with the fixture's shared key; an empty token results
    // when decryption fails or no access_token is present.
    const auto plain = standin::Backend::decryptFromClient(QString::fromStdString(answer.value("data", "")),
                                                           SitePacksFixture::sharedKey);
    return plain ? QString::fromStdString(Json::parse(plain->toStdString()).value("access_token", "")) : QString();
  }

private slots:
  void initTestCase()
  {
    registerCorePages();
    registerSitePackPages();
    f.workerThreads = 6; // three lists held at once, and the pictures served meanwhile
  }

  void init()
  {
    f.start();
    // With the current version stored as agreed, most cases open without the agreement dialog; the
    // agreement cases remove or change it.
    f.store->writeText(QStringLiteral("agree"), QStringLiteral("26.07.05"));
  }

  void cleanup()
  {
    // Clears the closer hook that the agreement cases install.
    setAgreementWindowCloserForTests({});
    for (DialogBase *dialog : openDialogs())
      dialog->close();
    // A blank page, not another real one: a page that loads would send its requests to the
    // stand-in being stopped and leave its failure toast over the next case.
    testing::closeEverything();
    QVERIFY(testing::settled());
    hideLoading();
    f.stop();
  }

  void listsLoad_data()
  {
    // A null Json keeps the fixture's own answer for that method.
    QTest::addColumn<Json>("basicAnswer"); // null: the stand-in's own
    QTest::addColumn<Json>("onlineAnswer");
    QTest::addColumn<bool>("startShown");
    QTest::addColumn<bool>("onlineShown");
    QTest::newRow("sample packs") << Json() << Json() << true << true;
    QTest::newRow("no basic packs") << Json{{"code", 0}, {"app_list", Json::array()}} << Json() << false << true;
    QTest::newRow("no online packs") << Json() << Json{{"code", 0}, {"total", 0}, {"app_list", Json::array()}} << true
                                     << false;
  }
  void listsLoad()
  {
    QFETCH(Json, basicAnswer);
    QFETCH(Json, onlineAnswer);
    QFETCH(bool, startShown);
    QFETCH(bool, onlineShown);
    if (!basicAnswer.is_null())
      f.answerWith(QStringLiteral("app.basic.search"), basicAnswer);
    if (!onlineAnswer.is_null())
      f.answerWith(QStringLiteral("app.agent.search"), onlineAnswer);
    HomePage *page = openHome();
    QVERIFY(page);
    // On failure, the overlay's text is printed.
    QTRY_VERIFY2(overlayKind() == OverlayKind::None, qPrintable(overlayText()));
    QCOMPARE(page->startSection()->isVisible(), startShown);
    QCOMPARE(page->onlineSection()->isVisible(), onlineShown);
    QVERIFY(page->localSection()->isVisible());
    QVERIFY(!topDialogLayer()); // agreement accepted for this version, no newer release

    if (startShown) {
      const auto tiles = tilesOf<StartTile>(page->startGrid());
      // Five start tiles: three fixed ones plus two more; the first two and the last are checked
      // by label.
      QCOMPARE(tiles.size(), 3 + 2);
      QCOMPARE(tiles.first()->label(), QStringLiteral("AI智能建站"));
      QCOMPARE(tiles[1]->label(), QStringLiteral("安装WordPress企业官网"));
      QCOMPARE(tiles.last()->label(), QStringLiteral("安装随机站包"));
      // The tile pictures come from the backend's own address without blocking the page.
      QTRY_COMPARE(tiles.first()->picture()->state(), RemotePicture::State::Ready);
      QTRY_COMPARE(tiles.last()->picture()->state(), RemotePicture::State::Ready);
    }
    if (onlineShown) {
      // Eight pack cards plus one further cell.
      QCOMPARE(cellCount(page->onlineGrid()), 8 + 1);
      QCOMPARE(tilesOf<SitePackCard>(page->onlineGrid()).size(), 8);
    }
    // Administrator id 0 (none set up yet): the drop tile and no local pack.
    QCOMPARE(cellCount(page->localGrid()), 1);
    QVERIFY(page->dropTile());
    // Loading the home page leaves the startup status at 1.
    QCOMPARE(jsonInt(jsonAt(GlobalState::startupStatus, "status")), 1);
  }

  // A pack without a picture shows "(>_<)"; one whose picture cannot be fetched shows the placeholder;
  // an empty version has no badge.
  void packCardPictures()
  {
    // Points at the fixture's own port, so the missing picture is asked from the test backend and
    // fails.
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(f.port);
    f.answerWith(QStringLiteral("app.agent.search"),
                 Json{{"code", 0},
                      {"total", 2},
                      {"app_list",
                       {{{"name", "无图"}, {"image", ""}, {"version", ""}, {"md5", "a"}},
                        {{"name", "坏图"},
                         {"image", (base + "/missing.png").toStdString()},
                         {"version", "1.0"},
                         {"md5", "b"}}}}});
    HomePage *page = openHome();
    QVERIFY(page);
    const auto cards = tilesOf<SitePackCard>(page->onlineGrid());
    QCOMPARE(cards.size(), 2);
    // A pack with an empty image gets a child named missingCover instead of a picture.
    QVERIFY(cards[0]->findChild<QWidget *>(QStringLiteral("missingCover")));
    QVERIFY(!cards[0]->versionBadge());
    auto *broken = cards[1]->findChild<RemotePicture *>();
    QVERIFY(broken);
    QTRY_COMPARE(broken->state(), RemotePicture::State::Failed);
    // The badge shows the version with a "v" in front.
    QCOMPARE(cards[1]->versionBadge()->text(), QStringLiteral("v1.0"));
  }

  void dropImport_data()
  {
    QTest::addColumn<QStringList>("files"); // created in the temporary folder
    QTest::addColumn<bool>("gzip");
    QTest::addColumn<OverlayKind>("overlay");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("sent");  // "app.pack.add" requests that reached the backend
    QTest::addColumn<int>("cards"); // local pack cards afterwards
    QTest::newRow("one pack") << QStringList{"shop.hpk.gz"} << true << OverlayKind::SuccessToast
                              << QStringLiteral("站包导入成功") << 1 << 1;
    // Two files are refused before any request is sent, even though one of them is a pack.
    QTest::newRow("two files, one a pack") << QStringList{"shop.hpk.gz", "notes.txt"} << true << OverlayKind::ErrorToast
                                           << QStringLiteral("每次最多只能导入一个站包") << 0 << 0;
    // An upper-case suffix and a further extension are both refused by name, with no request sent.
    QTest::newRow("upper-case suffix") << QStringList{"shop.HPK.GZ"} << true << OverlayKind::ErrorToast
                                       << QStringLiteral("站包格式错误") << 0 << 0;
    QTest::newRow("further extension") << QStringList{"shop.hpk.gz.bak"} << true << OverlayKind::ErrorToast
                                       << QStringLiteral("站包格式错误") << 0 << 0;
    // A correctly named file that is not gzip is sent (1 request), refused by the backend, and
    // adds no card.
    QTest::newRow("not a gzip file") << QStringList{"fake.hpk.gz"} << false << OverlayKind::ErrorToast
                                     << QStringLiteral("站包文件已损坏，不是有效的站包") << 1 << 0;
  }
  void dropImport()
  {
    QFETCH(QStringList, files);
    QFETCH(bool, gzip);
    QFETCH(OverlayKind, overlay);
    QFETCH(QString, text);
    QFETCH(int, sent);
    QFETCH(int, cards);
    QList<Json> adds;
    f.record(QStringLiteral("app.pack.add"), &adds);
    HomePage *page = openHome();
    QVERIFY(page);
    QTRY_COMPARE(overlayKind(), OverlayKind::None);
    QStringList paths;
    for (const QString &name : files)
      paths.append(f.writeFile(name, gzip));

    PackDropTile *tile = page->dropTile();
    QVERIFY(tile);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(paths.first())});
    // An enter alone must set the hover state; the drop that follows must clear it.
    QDragEnterEvent enter(tile->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tile, &enter);
    QVERIFY(page->state().dropHovering);
    dropFiles(tile, paths);
    QVERIFY(!page->state().dropHovering);

    QTRY_COMPARE(overlayKind(), overlay);
    QCOMPARE(overlayText(), text);
    QCOMPARE(adds.size(), sent);
    if (sent)
      QCOMPARE(QString::fromStdString(adds.first()["pack_path"].get<std::string>()), paths.first());
    QTRY_COMPARE(tilesOf<SitePackCard>(page->localGrid()).size(), cards);
    // The drop tile is still there after an import, whatever its outcome.
    QVERIFY(page->dropTile());
  }

  // An add answer without a message closes the overlay without a notice.
  void importWithoutMessage()
  {
    f.answerWith(QStringLiteral("app.pack.add"), Json{{"code", 0}, {"msg", ""}});
    HomePage *page = openHome();
    QVERIFY(page);
    QTRY_COMPARE(overlayKind(), OverlayKind::None);
    QCOMPARE(qsizetype(page->localPacks()->size()), 0);
    dropFiles(page->dropTile(), {f.writeFile(QStringLiteral("a.hpk.gz"), true)});
    // An empty message leaves no overlay and no text at all.
    QTRY_COMPARE(overlayKind(), OverlayKind::None);
    QCOMPARE(overlayText(), QString());
  }

  void deleteLocalPack_data()
  {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("refused"); // the backend refuses the delete
    QTest::addColumn<int>("deletes");
    QTest::addColumn<bool>("alertOpen");
    QTest::addColumn<int>("cards");
    // Above 1, the row presses the chosen button again, by click and by Space, while the first
    // delete still runs.
    QTest::addColumn<int>("presses"); // more presses (and a Space) while the first delete runs
    QTest::newRow("confirmed") << QStringLiteral("删除") << false << 1 << false << 0 << 1;
    // A refused delete keeps the alert open and the card in place, and shows the backend's
    // message.
    QTest::newRow("refused by the backend") << QStringLiteral("删除") << true << 1 << true << 1 << 1;
    QTest::newRow("cancelled") << QStringLiteral("取消") << false << 0 << false << 1 << 1;
    QTest::newRow("pressed again while deleting") << QStringLiteral("删除") << false << 1 << false << 0 << 3;
  }
  void deleteLocalPack()
  {
    QFETCH(QString, button);
    QFETCH(bool, refused);
    QFETCH(int, deletes);
    QFETCH(bool, alertOpen);
    QFETCH(int, cards);
    QFETCH(int, presses);
    // Added through the backend before the page opens, so the local grid starts with one card.
    QVERIFY(!addPackDirect(QStringLiteral("blog.hpk.gz")).isEmpty());
    if (refused)
      f.answerWith(QStringLiteral("app.pack.delete"), Json{{"code", 410}, {"msg", "站包正在使用中"}});
    QList<Json> sent;
    f.record(QStringLiteral("app.pack.delete"), &sent);
    HomePage *page = openHome();
    QVERIFY(page);
    QTRY_COMPARE(overlayKind(), OverlayKind::None);
    const auto local = tilesOf<SitePackCard>(page->localGrid());
    QCOMPARE(local.size(), 1);
    // Kept to check that the delete request names this pack.
    const std::string md5 = local.first()->pack()["md5"];

    QVERIFY(local.first()->deleteButton());
    QTest::mouseClick(local.first()->deleteButton(), Qt::LeftButton);
    QTRY_VERIFY(topDialogLayer());
    const QStringList texts = textsUnder(topDialogLayer());
    QVERIFY2(texts.contains(QStringLiteral("确认删除站包？")), qPrintable(texts.join('|')));
    QVERIFY(texts.contains(QStringLiteral("即将删除 [blog]，是否继续？")));
    // Found before pressing, because the first press may close the dialog that holds it.
    QAbstractButton *pressed = findButton(topDialogLayer(), button);
    QVERIFY(pressDialogButton(button));
    for (int i = 1; i < presses; ++i) {
      // Busy must still be on, so the extra presses land while the first delete runs.
      QVERIFY(busyCount() > 0);
      pressed->click();
      QTest::keyClick(pressed, Qt::Key_Space);
    }

    QTRY_COMPARE(sent.size(), deletes);
    if (deletes)
      QCOMPARE(sent.first()["md5"].get<std::string>(), md5);
    if (refused) {
      QTRY_COMPARE(overlayKind(), OverlayKind::ErrorToast);
      QCOMPARE(overlayText(), QStringLiteral("站包正在使用中"));
    } else {
      QTRY_COMPARE(overlayKind(), OverlayKind::None);
    }
    QTRY_COMPARE(bool(topDialogLayer()), alertOpen);
    QTRY_COMPARE(tilesOf<SitePackCard>(page->localGrid()).size(), cards);
    // Still one request 50 ms later: the extra presses sent no second delete.
    QVERIFY(testing::staysTrueFor(50, [&] { return sent.size() == deletes; })); // and never a second one
  }

  // An administrator with id 2 or more gets no drop tile; the grid holds only the pack cards.
  void dropTileOnlyForFirstAdministrator_data()
  {
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("dropTile");
    QTest::newRow("id 1") << QStringLiteral("first") << true;
    QTest::newRow("id 2") << QStringLiteral("second") << false;
  }
  void dropTileOnlyForFirstAdministrator()
  {
    QFETCH(QString, user);
    QFETCH(bool, dropTile);
    // The first administrator is added without a token; the second needs the first one's token.
    QCOMPARE(
        f.handle({{"method", "admin.add"}, {"username", "first"}, {"password", "pass-123456"}, {"email", ""}})["code"]
            .get<int>(),
        0);
    const QString firstToken = tokenOf(QStringLiteral("first"));
    QCOMPARE(f.handle({{"method", "admin.add"},
                       {"username", "second"},
                       {"password", "pass-123456"},
                       {"email", ""},
                       {"access_token", firstToken.toStdString()}})["code"]
                 .get<int>(),
             0);
    QVERIFY(!addPackDirect(QStringLiteral("blog.hpk.gz"), firstToken).isEmpty());
    // The page signs in with the stored token of the chosen user.
    f.store->writeText(QStringLiteral("access_token"), tokenOf(user));
    HomePage *page = openHome();
    QVERIFY(page);
    QCOMPARE(bool(page->dropTile()), dropTile);
    QCOMPARE(cellCount(page->localGrid()), dropTile ? 2 : 1);
    QCOMPARE(tilesOf<SitePackCard>(page->localGrid()).size(), 1);
    // Signed in by the stored token after the page was built: the rail offers log-out.
    QVERIFY(page->findChild<QToolButton *>(QStringLiteral("logOutButton")));
    QVERIFY(!page->findChild<QToolButton *>(QStringLiteral("firstAdminButton")));
  }

  void scrollToLocal_data()
  {
    QTest::addColumn<Json>("arguments");
    QTest::addColumn<bool>("loadFails");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("asked") << Json{{"scroll_to", "local_app"}} << false << true;
    QTest::newRow("not asked") << Json() << false << false;
    QTest::newRow("asked, a load failed") << Json{{"scroll_to", "local_app"}} << true << false;
  }
  void scrollToLocal()
  {
    QFETCH(Json, arguments);
    QFETCH(bool, loadFails);
    QFETCH(bool, scrolls);
    if (loadFails)
      f.answerWith(QStringLiteral("app.pack.search"), Json{{"code", 500}, {"msg", "读取失败"}});
    HomePage *page = openHome(arguments.is_null() ? std::nullopt : std::optional<Json>(arguments));
    QVERIFY(page);
    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    if (!scrolls) {
      // Longer than the scroll would wait, to show that it never comes.
      QVERIFY(testing::staysTrueFor(2300, [bar] { return bar->value() == 0; }));
      // A maximum above 0 shows that the page could have scrolled.
      QVERIFY(bar->maximum() > 0); // there was room to scroll
      if (loadFails)
        QCOMPARE(overlayText(), QStringLiteral("读取失败"));
      return;
    }
    // The scroll waits one second after the loads. openHome returns as they end, give or take the
    // turns of its wait: up to a tenth of a second in a slow (sanitized) build on a busy machine.
    QElapsedTimer sinceLoaded;
    sinceLoaded.start();
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, testing::kComesWithinMs);
    // The lower bound stays below one second to allow for time already spent in openHome's wait.
    QVERIFY2(sinceLoaded.elapsed() >= 800, qPrintable(QString::number(sinceLoaded.elapsed())));
    const auto sectionTop = [page] {
      return page->localSection()->mapTo(page->scrollArea()->viewport(), QPoint(0, 0)).y();
    };
    // Done when the local section reaches the viewport top, or when the bar is at its maximum if
    // the section cannot get that far.
    QTRY_VERIFY2_WITH_TIMEOUT(bar->value() == bar->maximum() || sectionTop() <= 0,
                              qPrintable(QString::number(sectionTop())), 3000);
  }

  // The page is painted once, in its final layout, however late and in whatever order its three
  // lists answer, at both window sizes: every frame shows either nothing of it yet (no section, no
  // scroll bar) or every section in the place it keeps, even a frame painted as soon as the
  // sections show, before the scroll area's queued work has run.
  void paintedOnceInItsFinalLayout_data()
  {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("order"); // the methods, in the order their answers come
    const QString basic = QStringLiteral("app.basic.search"), online = QStringLiteral("app.agent.search"),
                  local = QStringLiteral("app.pack.search");
    // Two window sizes times three answer orders give six rows.
    for (const QSize size : {QSize(1024, 700), QSize(1366, 800)}) {
      const QByteArray at = QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
      QTest::addRow("%s, local first", at.constData()) << size << QStringList{local, online, basic};
      QTest::addRow("%s, basic first", at.constData()) << size << QStringList{basic, local, online};
      QTest::addRow("%s, online first", at.constData()) << size << QStringList{online, basic, local};
    }
  }
  void paintedOnceInItsFinalLayout()
  {
    QFETCH(QSize, size);
    QFETCH(QStringList, order);
    MainWindow *window = MainWindow::instance();
    const QSize before = window->size();
    window->resize(size);
    QMap<QString, HeldAnswers> held;
    // Each method's answers are held before navigating, so the test decides when each list
    // arrives.
    for (const QString &method : std::as_const(order))
      held[method].hold(f, method);
    PaintedPlaces painted;
    qApp->installEventFilter(&painted);
    // The guard releases the held answers, removes the filter and restores the window size even
    // when a check returns early.
    const auto restore = qScopeGuard([&] {
      for (HeldAnswers &answers : held)
        answers.release();
      qApp->removeEventFilter(&painted);
      window->resize(before);
    });
    Navigator::instance()->pushAndRemoveUntil(QStringLiteral("/"));
    auto *page = qobject_cast<HomePage *>(Navigator::instance()->currentPage());
    QVERIFY(page);
    // Waits until each of the three methods has been called exactly once.
    QTRY_VERIFY(std::all_of(held.cbegin(), held.cend(), [](const HeldAnswers &a) { return a.calls() == 1; }));

    // Each answer in turn, a while apart: nothing of the page is painted until the last is in.
    for (const QString &method : std::as_const(order)) {
      // For 100 ms before each release, every frame must still be blank.
      QVERIFY2(testing::staysTrueFor(100, [&painted] { return painted.onlyBlank(); }), qPrintable(painted.describe()));
      const int waiting = requestsInFlight();
      held[method].release();
      // Waits until the released answer has been taken, so the next check sees its effect.
      QTRY_VERIFY(requestsInFlight() < waiting);
    }
    QTRY_VERIFY(page->localSection()->isVisible());
    QVERIFY(page->startSection()->isVisible() && page->onlineSection()->isVisible());
    QVERIFY(testing::settled());
    // The pictures come in meanwhile, in places of their own size.
    const QList<QRect> settled = PaintedPlaces::placesOn(page);
    // For 300 ms every frame is blank or settled, and the layout itself does not move.
    QVERIFY2(testing::staysTrueFor(
                 300, [&] { return painted.onlyBlankOr(settled) && PaintedPlaces::placesOn(page) == settled; }),
             qPrintable(painted.describe()));
    // The last frame shows the settled layout, so the page was painted in it at least once.
    QVERIFY2(!painted.frames.isEmpty() && painted.frames.last() == settled, qPrintable(painted.describe()));
  }

  void updateCheck_data()
  {
    QTest::addColumn<QString>("latest");
    QTest::addColumn<Json>("autoUpgrade"); // null: the key is absent
    QTest::addColumn<bool>("reopened");    // the start-up completed earlier in this run
    QTest::addColumn<int>("sinceLast");    // seconds since the last check
    QTest::addColumn<bool>("alert");
    QTest::addColumn<bool>("timeMoves");
    QTest::newRow("newer, allowed") << "26.07.06" << Json(true) << false << 10 << true << true;
    // A one-digit part still compares as newer.
    QTest::newRow("one-digit part, allowed") << "26.10.1" << Json(true) << false << 10 << true << true;
    QTest::newRow("newer, not allowed") << "26.10.01" << Json(false) << false << 10 << false << true;
    // With the key absent, the update is not offered.
    QTest::newRow("newer, key absent") << "26.10.01" << Json() << false << 10 << false << true;
    QTest::newRow("same version") << "26.07.05" << Json(true) << false << 10 << false << true;
    // 300 seconds since the last check is not enough when reopened: no alert and the time is kept;
    // 301 gives both.
    QTest::newRow("reopened after 300 s") << "26.10.01" << Json(true) << true << 300 << false << false;
    QTest::newRow("reopened after 301 s") << "26.10.01" << Json(true) << true << 301 << true << true;
  }
  void updateCheck()
  {
    QFETCH(QString, latest);
    QFETCH(Json, autoUpgrade);
    QFETCH(bool, reopened);
    QFETCH(int, sinceLast);
    QFETCH(bool, alert);
    QFETCH(bool, timeMoves);
    // latestVersion is the version the check compares against the running one.
    latestVersion = latest;
    GlobalState::backendConfig.erase("auto_upgrade");
    if (!autoUpgrade.is_null())
      GlobalState::backendConfig["auto_upgrade"] = autoUpgrade;
    const qint64 last = QDateTime::currentSecsSinceEpoch() - sinceLast;
    // Startup status is given the reopened flag and a last-check time sinceLast seconds ago.
    GlobalState::startupStatus = Json{{"status", reopened}, {"time", last}};
    StartupContext context;
    context.checkFlag = reopened;
    context.startupRetryCount = 4;
    // Creates the navigator, so there is a page and window for the alert.
    Navigator::instance(); // a window for the alert
    // Runs synchronously; the results are checked right after.
    checkForUpdate(Navigator::instance()->currentPage(), context);

    QCOMPARE(bool(topDialogLayer()), alert);
    if (alert)
      QVERIFY(textsUnder(topDialogLayer()).join('|').contains(QStringLiteral("已发布最新版 v") + latest));
    // The check time changes exactly when the row expects it to.
    QCOMPARE(GlobalState::startupStatus["time"].get<qint64>() != last, timeMoves);
    // In every row the status ends true and the retry count is reset to 0.
    QVERIFY(GlobalState::startupStatus["status"].get<bool>());
    QCOMPARE(context.startupRetryCount, 0);
  }

  void agreementShown_data()
  {
    QTest::addColumn<QString>("agreed"); // "" = never accepted
    QTest::addColumn<bool>("shown");
    QTest::newRow("never accepted") << "" << true;
    QTest::newRow("accepted for an older version") << "26.07.04" << true;
    QTest::newRow("accepted for this version") << "26.07.05" << false;
  }
  void agreementShown()
  {
    QFETCH(QString, agreed);
    QFETCH(bool, shown);
    // An empty value removes the key, as if the agreement had never been accepted.
    if (agreed.isEmpty())
      f.store->remove(QStringLiteral("agree"));
    else
      f.store->writeText(QStringLiteral("agree"), agreed);
    QVERIFY(openHome());
    QTRY_COMPARE(overlayKind(), OverlayKind::None);
    const auto agreementOpen = [] {
      QWidget *layer = topDialogLayer();
      return layer && layer->findChild<QWidget *>(QStringLiteral("userAgreementView"));
    };
    if (shown)
      QTRY_VERIFY(agreementOpen());
    QVERIFY(testing::staysTrueFor(100, [&] { return agreementOpen() == shown; }));
  }

  void agreementAccepted()
  {
    f.store->remove(QStringLiteral("agree"));
    QVERIFY(openHome());
    QTRY_VERIFY(topDialogLayer());
    QVERIFY(pressDialogButton(QStringLiteral("我同意本协议")));
    QTRY_VERIFY(!topDialogLayer());
    // Accepting stores the current version as the agreed one.
    QTRY_COMPARE(f.store->readText(QStringLiteral("agree")), std::optional<QString>(QStringLiteral("26.07.05")));
    // The next start of the page does not ask again.
    QVERIFY(openHome());
    QVERIFY(testing::staysTrueFor(200, [] { return !topDialogLayer(); }));
  }

  void agreementRefused()
  {
    bool closed = false;
    // The hook replaces closing the window, so the test only sees that closing was asked for.
    setAgreementWindowCloserForTests([&closed] { closed = true; });
    QList<Json> exits;
    f.record(QStringLiteral("api.exit"), &exits);
    f.store->remove(QStringLiteral("agree"));
    QVERIFY(openHome());
    QTRY_VERIFY(topDialogLayer());
    QVERIFY(pressDialogButton(QStringLiteral("不同意")));
    // Right after refusing, a busy overlay shows while the exit request goes out.
    QCOMPARE(overlayKind(), OverlayKind::Busy);
    QCOMPARE(overlayText(), QStringLiteral("正在关闭软件"));
    QTRY_VERIFY(closed);
    // Exactly one exit request, and nothing stored as agreed.
    QCOMPARE(exits.size(), 1);
    QVERIFY(!f.store->readText(QStringLiteral("agree")));
  }

  // A backend that takes the request and never answers does not keep the application open.
  void refusalWithSilentBackend()
  {
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> held;
    // Accepts each connection and keeps the socket without ever answering it.
    connect(&silent, &QTcpServer::newConnection, this, [&] {
      while (QTcpSocket *socket = silent.nextPendingConnection())
        held.append(socket);
    });
    // Points the client's backend address at the silent server.
    backendBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    bool closed = false;
    setAgreementWindowCloserForTests([&closed] { closed = true; });
    QElapsedTimer clock;
    clock.start();
    refuseUserAgreement();
    QTRY_VERIFY_WITH_TIMEOUT(closed, testing::kComesWithinMs);
    // Closing comes between 2.5 s and 8 s after refusal, though no answer ever arrives.
    QVERIFY2(clock.elapsed() >= 2500 && clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!held.isEmpty()); // the request did go out
    // The busy overlay is gone once closing has been asked for.
    QCOMPARE(overlayKind(), OverlayKind::None);
  }

  void agreementText()
  {
    std::unique_ptr<QWidget> view(makeUserAgreementView());
    auto *browser = view->findChild<QTextBrowser *>();
    QVERIFY(browser);
    // The agreement view is 600 by 400.
    QCOMPARE(view->size(), QSize(600, 400));
    const QTextDocument *doc = browser->document();
    QCOMPARE(doc->firstBlock().text(), QStringLiteral("软件使用协议"));
    // The first block is the level-1 title.
    QCOMPARE(doc->firstBlock().blockFormat().headingLevel(), 1);
    int sections = 0, subsections = 0;
    for (QTextBlock block = doc->firstBlock(); block.isValid(); block = block.next()) {
      sections += block.blockFormat().headingLevel() == 2;
      subsections += block.blockFormat().headingLevel() == 3;
    }
    // Eight level-2 sections and three level-3 subsections in the document.
    QCOMPARE(sections, 8);
    QCOMPARE(subsections, 3);
    QVERIFY(doc->toPlainText().contains(QStringLiteral("Tarvik")));
    // The markdown source is within 300 characters of 2800 in length.
    QVERIFY(qAbs(userAgreementMarkdown().size() - 2800) < 300);
  }
};

// Expands to the test program's main for this class.
TARVIK_TEST_MAIN(HomePageTest)
#include "tst_home_page.moc"
