#include "standin_backend/standin.h"

namespace standin {

// Migrations, in the order they run (the next one takes the highest number plus one):
//   1  accounts_reseal: secrets re-sealed under the own key
//   2  servers_reseal: passwords re-sealed under the own key
//   3  keys_cdn_reseal: key pairs' and Cloudflare accounts' secrets re-sealed under the own key
//   4  accounts_drop_login_failures: the table of failed logins dropped
//   5  websites_search_indexes: indexes of the list's filters and orders, the trigram index
//   6  websites_task_endings: tasks that end with HTTPS on or off, or with the website removed
//   7  websites_samples: sample servers, websites, ad codes and link groups for a new database
//   8  ai_accounts_seal: AI provider settings sealed, unused samples dropped, every provider present
//   9  articles_samples: sample articles
//   10 article_tools_samples: a sample image album and snippet group
//   11 website_tools_columns: root folder and back-office account columns, from the installations
//   12 website_tools_samples: the sample servers' panel websites, the samples' back-office accounts
//   13 code_website_indexes: the websites that carry ad code and link groups looked up by website
//   14 media_samples: sample albums and snippet groups for a new database
//   15 media_publish_index: publish tasks indexed by website (the website list's waiting articles)
//   16 media_library_image_keywords: keywords of album images
//   17 media_library_snippet_sort: the insert-first mark of code snippets
//   18 media_library_indexes: indexes of images by album and snippets by group
//   19 products_samples: sample products with categories and tags for a new database
//   20 websites_change_counter: a counter of changes to the websites table, for the search copy
//   21 websites_change_log: the ids of changed websites, so the search copy reads only those again
//   22 servers_change_log: the ids of changed servers, so the server list's copy reads only those again
//   23 articles_list_copy: the ids of changed articles, so the article list's copy reads only those again
//   24 products_category_tree: each product's categories with those above them, so a category lists its lower ones' products
//   25 keywords_list_copy: the ids of changed keywords, so the keyword list's copy reads only those again
//   26 media_publish_counts: publish tasks counted by status and job, so a tab's total needs no count
//   27 articles_running_list: the list columns of running articles in their own index, so the task tab reads no article
//   28 articles_drop_running_index: the index of running articles' ids dropped, since 27's holds them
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
  registerWebsiteEditMethods(r);
  registerWebsiteImportMethods(r);
  registerWebsiteFileMethods(r);
  registerWebsiteExportMethods(r);
  registerWebsiteGroupMethods(r);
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
