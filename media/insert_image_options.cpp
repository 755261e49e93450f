/*
 * Reads the image insertion options back from settings and rebuilds the choice of image source.
 * Stored options are checked field by field, so a bad or missing field keeps its default.
 * restoreImageSource lists the local library first and then each account, and picks the remembered
 * account only when it is ready; otherwise it keeps the remembered album ids that still exist.
 */
#include "media/insert_image_options.h"

#include "core/base/settings_store.h"
#include "media/option_lists.h"

namespace tarvik {

namespace {

bool isReady(const Json &account)
{
  return jsonInt(jsonAt(account, "status")) == 1;
}

} // namespace

Json defaultInsertImageOptions()
{
  return Json{{"album_ids", Json::array()}, {"every", 100}, {"replace", true}, {"align", ""}};
}

Json storedInsertImageOptions(const SettingsStore *store)
{
  Json options = defaultInsertImageOptions();
  // No store, or a stored value that is not an object, gives the defaults unchanged.
  const Json stored = store ? store->readJson(QString::fromLatin1(kInsertImageKey), Json()) : Json();
  if (!stored.is_object())
    return options;
  Json ids = Json::array();
  // Ids that jsonNumberToInt cannot convert are dropped; the others keep their order.
  for (const Json &id : jsonAt(stored, "album_ids"))
    if (const std::optional<qint64> number = jsonNumberToInt(id))
      ids.push_back(*number);
  options["album_ids"] = ids;
  const Json &every = jsonAt(stored, "every");
  // Only a number of 0 or more replaces the default of 100, e.g. a stored 150 goes in through
  // wholeNumberValue, while -5 or text keeps 100.
  if (every.is_number() && every.get<double>() >= 0)
    options["every"] = wholeNumberValue(every.get<double>());
  if (jsonAt(stored, "replace").is_boolean())
    options["replace"] = jsonAt(stored, "replace");
  const QString align = jsonText(jsonAt(stored, "align"));
  // Only the three named alignments are taken; anything else leaves the empty default.
  if (align == u"left" || align == u"center" || align == u"right")
    options["align"] = toStd(align);
  return options;
}

Json localImageSource()
{
  return Json{{"id", 0}, {"name", "使用本地图库"}};
}

Json imageSourceEntry(const Json &account)
{
  Json entry = account;
  const QString name = jsonText(jsonAt(account, "name"));
  const QString alias = jsonText(jsonAt(account, "alias"));
  // The title is the name alone or "name - alias", e.g. name A with alias B gives "A - B".
  entry["title"] = toStd(alias.isEmpty() ? name : name + QStringLiteral(" - ") + alias);
  return entry;
}

ImageSourceChoice restoreImageSource(const Json &albumIds, const Json &remembered, const std::optional<Json> &accounts,
                                     const std::optional<Json> &albums)
{
  // The local library is listed first and is chosen by default, with no album ids.
  ImageSourceChoice choice{Json::array({localImageSource()}), localImageSource(), Json::array()};
  const qint64 rememberedId = jsonInt(jsonAt(remembered, "id"));
  if (accounts) {
    for (const Json &account : *accounts) {
      if (!account.is_object())
        continue;
      const Json entry = imageSourceEntry(account);
      choice.sources.push_back(entry);
      // A remembered account that is listed and ready is chosen, and its selection is stored as
      // the negated id, e.g. account 7 gives album_ids [-7]; the loop goes on so that every
      // account is listed.
      if (rememberedId > 0 && jsonInt(jsonAt(account, "id")) == rememberedId && isReady(account)) {
        choice.chosen = entry;
        choice.albumIds = Json::array({-rememberedId});
      }
    }
  }
  // An account choice ends here, and so does a missing album list, which leaves the local library
  // with no albums.
  if (jsonInt(jsonAt(choice.chosen, "id")) > 0 || !albums)
    return choice;
  // The local library: the remembered albums that still exist.
  for (const Json &id : albumIds) {
    const qint64 number = jsonNumberToInt(id).value_or(0);
    // Ids that are not positive are skipped, and each remaining id is kept only if some album in
    // the list has it.
    if (number <= 0)
      continue;
    for (const Json &album : *albums)
      if (jsonInt(jsonAt(album, "id")) == number) {
        setListHolds(choice.albumIds, number, true);
        break;
      }
  }
  return choice;
}

} // namespace tarvik
