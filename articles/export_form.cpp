/*
 * Builds, reads back and edits the article export options as JSON. storedExportForm starts from
 * the defaults and copies in only those stored entries that have the right shape, filtering the
 * field list down to known names without repeats. storeExportForm writes the form as given, and
 * toggleExportField flips one name in the field list.
 */
#include "articles/export_form.h"

#include "core/base/app_state.h"
#include "core/base/settings_store.h"

namespace tarvik {

namespace {

const char *const exportFields[] = {"title", "keywords", "description", "content"};

bool isExportField(const Json &value)
{
  return value.is_string() && std::any_of(std::begin(exportFields), std::end(exportFields),
                                          [&value](const char *field) { return value.get<std::string>() == field; });
}

} // namespace

Json defaultExportForm()
{
  return Json{{"ext", "txt"}, {"field", Json(exportFields)}, {"clear_html", false}, {"prefix", true}};
}

Json storedExportForm()
{
  Json form = defaultExportForm();
  SettingsStore *store = GlobalState::settingsStore;
  // Without a settings store, the defaults are returned and storeExportForm writes nothing.
  if (!store)
    return form;
  const Json kept = store->readJson(exportFormKey, Json());
  if (!kept.is_object())
    return form;
  const Json &ext = jsonAt(kept, "ext");
  // Any other ext, or none, keeps the default "txt".
  if (ext == "txt" || ext == "excel")
    form["ext"] = ext;
  const Json &fields = jsonAt(kept, "field");
  // A stored empty array is kept, so a choice of no fields survives reopening. Unknown names and
  // repeats are dropped: ["content","x","content"] becomes ["content"].
  if (fields.is_array()) {
    Json chosen = Json::array();
    for (const Json &field : fields)
      if (isExportField(field) && std::find(chosen.begin(), chosen.end(), field) == chosen.end())
        chosen.push_back(field);
    form["field"] = chosen;
  }
  // A flag that is missing or not a boolean keeps its default.
  for (const char *flag : {"clear_html", "prefix"})
    if (jsonAt(kept, flag).is_boolean())
      form[flag] = kept.at(flag);
  return form;
}

void storeExportForm(const Json &form)
{
  if (SettingsStore *store = GlobalState::settingsStore)
    store->writeJson(exportFormKey, form);
}

void toggleExportField(Json &form, const QString &field)
{
  Json &fields = form["field"];
  if (!fields.is_array())
    fields = Json::array();
  const std::string name = toStd(field);
  const auto it = std::find(fields.begin(), fields.end(), Json(name));
  if (it != fields.end())
    fields.erase(it);
  else
    fields.push_back(name);
}

} // namespace tarvik
