/*
 * Keeps one hooks table for the whole program, built on first use.
 */
#include "media/media_dialogs.h"

namespace tarvik {

MediaDialogHooks &mediaDialogHooks()
{
  static MediaDialogHooks hooks;
  return hooks;
}

} // namespace tarvik
