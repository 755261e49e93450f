#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace tarvik {

// The one window-wide overlay slot. It lies above every page and every dialog layer; a new call
// replaces whatever it shows at once and cancels a pending self-close. While it shows anything
// its mask takes the pointer and nothing beneath it takes keys or input-method text either (no
// Space on a focused button, no Tab, no shortcut), except the window's own controls. A spinner
// keeps its mask clear for its first moments (still taking the pointer and the keys): a load that
// ends by then leaves the window as it was; after that the mask darkens with a short fade.
void showLoading(const QString &status = {});
void hideLoading();                                        // closes spinner or toast, with the fade
void showErrorToast(const QString &text);                  // stays until tapped
void showNoticeToast(const QString &text);                 // stays until tapped
void showSuccessToast(const QString &text);                // closes itself after 2 s; a tap does not close it
void showSuccessToast(const QString &text, int displayMs); // the same, for `displayMs` ms
// An icon over a text that stays until the next overlay call (a tap does not close it).
void showStickyNotice(uint iconCodePoint, const QString &text);
bool isOverlayShown(); // spinner or toast showing (also while fading)

// The overlay's look, set once at start-up: spinner size, box radius, dark mask.
void configureLoadingOverlay();

// Spinner owners, the bookkeeping under BusyScope (core/controls/busy.h), which is how pages use
// it. While any owner lives the spinner shows the newest owner's status; it comes back when a
// toast that took its place is tapped away or times out; once the oldest owner has kept it up
// for kBusyCancelAfterMs, the spinner offers 取消, which aborts the running requests.
constexpr int kBusyCancelAfterMs = 15000;
quint64 addSpinnerOwner(const QString &status);
void setSpinnerOwnerStatus(quint64 owner, const QString &status);
void removeSpinnerOwner(quint64 owner);
int spinnerOwnerCount();

// Tests and the window: what the slot shows right now.
enum class OverlayKind { None, Busy, ErrorToast, NoticeToast, SuccessToast, StickyNotice };
OverlayKind overlayKind(); // None once the fade has begun
bool isOverlayDarkened();  // the mask is drawn (not within a spinner's clear time)
QString overlayText();     // status or toast text; empty when none
QWidget *overlayWidget();  // the mask widget (nullptr before a window exists)
bool isCancelOffered();    // the spinner shows 取消
// Tests: a tap on the mask, as the user would give it.
void tapOverlay();
// Keeps the mask above layers opened after it (dialog layers call it).
void raiseOverlay();
// The window's own controls (minimise, maximise, close) that stay uncovered and usable whatever the
// overlay shows, so that a window whose work never ends can still be closed.
void keepAboveOverlay(QWidget *controls);

} // namespace tarvik
