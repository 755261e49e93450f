#pragma once

#include "core/base/json.h"

#include <QString>
#include <optional>

class QWidget;

namespace tarvik {

// The one window-wide overlay slot. It lies above every page and every dialog layer; a new call
// replaces whatever it shows at once and cancels a pending self-close.
void showLoading(const QString &status = {});
void hideLoading();                          // closes spinner or toast, with the fade
void showErrorToast(const QString &text);   // stays until tapped
void showNoticeToast(const QString &text);  // stays until tapped
void showSuccessToast(const QString &text); // closes itself after 2 s; a tap does not close it
// An icon over a text that stays until the next overlay call (a tap does not close it).
void showStickyNotice(uint iconCodePoint, const QString &text);
bool isOverlayShown();
// True after a successful answer, with the overlay dismissed; false after showing the failure's
// message, which stays until tapped.
bool settleAnswer(const Json &answer);
// The list under `key` of a successful answer, with the overlay dismissed; nothing after a
// failure, whose message then stays on screen until tapped.
std::optional<Json> answerList(const Json &answer, const char *key);                       // spinner or toast showing (also while fading)

// The overlay's look, set once at start-up: spinner size, box radius, dark mask.
void configureLoadingOverlay();

// Tests and the window: what the slot shows right now.
enum class OverlayKind { None, Busy, ErrorToast, NoticeToast, SuccessToast, StickyNotice };
OverlayKind overlayKind();   // None once the fade has begun
QString overlayText();       // status or toast text; empty when none
QWidget *overlayWidget();    // the mask widget (nullptr before a window exists)
// Tests: a tap on the mask, as the user would give it.
void tapOverlay();

} // namespace tarvik
