#include "standin_backend/standin.h"

namespace standin {

// Migration numbers in use (take the next free one; never reuse a number):
//   1  accounts: secrets re-sealed under the own key
//   2  servers: passwords re-sealed under the own key
//   3  key pairs and Cloudflare accounts: secrets re-sealed under the own key
//   4  accounts: the table of failed logins dropped
//   5  websites: indexes of the list's filters and orders, the trigram index of domains and titles
//   6  websites: tasks that end with HTTPS on or off, or with the website removed
//   7  websites: sample servers, websites, ad codes and link groups for a new database
//   8  AI provider accounts: settings maps sealed, unused samples dropped, every provider present
//   20 articles: sample articles
//   21 article tools: a sample image album and snippet group
//   40 websites: root folder and back-office account columns, filled from the installations
//   41 website tools: the sample servers' panel websites and the sample websites' back-office accounts
//   50 ad code and link groups: the websites that carry them looked up by website
//   60 media: sample albums and snippet groups for a new database
//   61 media: publish tasks indexed by website (the website list's waiting articles)
//   80 media library: keywords of album images
//   81 media library: the insert-first mark of code snippets
//   82 media library: indexes of images by album and snippets by group
//   90 products: sample products with categories and tags for a new database
//   100 websites: a counter of changes to the websites table, which the list's search copy follows
void registerAllMethods(Registry &r)
{
  registerCoreMethods(r);
  registerAccountMethods(r);
  registerSitePackMethods(r);
  registerServerMethods(r);
  registerKeyCdnMethods(r);
  registerAiAccountMethods(r);
  registerInstallMethods(r);
  registerWebsiteMethods(r);
  registerWebsiteToolMethods(r);
  registerCodeMethods(r);
  registerWebRunMethods(r);
  registerAiBuildMethods(r);
  registerSeoMethods(r);
  registerArticleMethods(r);
  registerArticleToolMethods(r);
  registerAiWritingMethods(r);
  registerArticleListMethods(r);
  registerMediaMethods(r);
  registerMediaLibraryMethods(r);
  registerProductMethods(r);
  registerKeywordMethods(r);
  registerPublishTaskMethods(r);
}

} // namespace standin
