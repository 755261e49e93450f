#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

class QWidget;

namespace tarvik {

struct StartupContext;
class AlertBox;

// The start-up's closing checks, run by the home page after its lists are in.

// Announces a newer release (when the backend allows it), at most once in 300 seconds after the
// first start-up of the run; then marks the start-up as done and resets the retry count.
void checkForUpdate(QWidget *homePage, StartupContext &context);
// Shows the user agreement unless this version's agreement was accepted.
void checkUserAgreement(QWidget *homePage);

// The agreement alert (不同意 / 我同意本协议); completes when it closes.
QCoro::Task<void> showUserAgreementAlert(QWidget *homePage);
void acceptUserAgreement(AlertBox *alert);
// Stops the backend (waiting at most a few seconds for it) and closes the window.
QCoro::Task<void> refuseUserAgreement();

// The agreement's Markdown text.
QString userAgreementMarkdown();
// The Markdown view shown in the alert (600 x 400, scrollable).
QWidget *makeUserAgreementView();

// Tests: replaces the window close that ends a refusal (nullptr restores it).
void setAgreementWindowCloserForTests(std::function<void()> closer);

} // namespace tarvik
