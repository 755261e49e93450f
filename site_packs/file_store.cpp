#include "site_packs/file_store.h"

#include "core/base/app_state.h"
#include "core/base/settings_store.h"

namespace tarvik {

QString fileStoreBaseUrl()
{
  QString base;
  if (GlobalState::settingsStore)
    base = GlobalState::settingsStore->readText(QStringLiteral("file_store_url")).value_or(QString()).trimmed();
  if (base.isEmpty())
    base = backendBaseUrl;
  while (base.endsWith(QLatin1Char('/')))
    base.chop(1);
  return base;
}

QString aiBuildPictureUrl()
{
  return fileStoreBaseUrl() + QStringLiteral("/logo/ai.png");
}

QString randomPackPictureUrl()
{
  return fileStoreBaseUrl() + QStringLiteral("/logo/rand.png");
}

} // namespace tarvik
