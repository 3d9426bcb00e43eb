#include "cli/reasons.h"

#include <QCoreApplication>

namespace qinglan::cli {

QString OutcomeWords(Outcome outcome) {
  switch (outcome) {
    case Outcome::kRunning:
      return QCoreApplication::translate("qinglan-cli", "running");
    case Outcome::kDone:
      return QCoreApplication::translate("qinglan-cli", "done");
    case Outcome::kFailed:
      return QCoreApplication::translate("qinglan-cli", "failed");
    case Outcome::kNeedsYou:
      return QCoreApplication::translate("qinglan-cli", "needs you");
    case Outcome::kSkipped:
      return QCoreApplication::translate("qinglan-cli", "skipped");
    case Outcome::kInterrupted:
      return QCoreApplication::translate("qinglan-cli", "interrupted");
  }
  return {};
}

QString ReasonWords(RunReason reason, const QString& detail) {
  const bool bare = detail.isEmpty();
  switch (reason) {
    case RunReason::kNone:
      return detail;
    case RunReason::kPasswordRefused:
      return bare ? QCoreApplication::translate("qinglan-cli", "the site refused the password")
                  : QCoreApplication::translate("qinglan-cli", "the site refused the password (%1)")
                        .arg(detail);
    case RunReason::kCaptchaAsked:
      return QCoreApplication::translate("qinglan-cli", "the site asks for a captcha");
    case RunReason::kCaptchaNotAnswered:
      return QCoreApplication::translate("qinglan-cli", "no captcha answer was taken");
    case RunReason::kNoTerminal:
      return QCoreApplication::translate(
          "qinglan-cli", "the site asks for a captcha, and there was no terminal to answer it on");
    case RunReason::kNoPassword:
      return QCoreApplication::translate("qinglan-cli", "no remembered password");
    case RunReason::kPasswordUnreadable:
      return QCoreApplication::translate("qinglan-cli", "the remembered password cannot be opened");
    case RunReason::kLoginNoReply:
      return QCoreApplication::translate("qinglan-cli", "the login service did not answer");
    case RunReason::kLoginForeign:
      return QCoreApplication::translate("qinglan-cli", "the login was answered from another address");
    case RunReason::kNoCaptchaPicture:
      return QCoreApplication::translate("qinglan-cli", "no captcha picture came back that could be shown");
    case RunReason::kSiteSilent:
      return QCoreApplication::translate("qinglan-cli", "the site stopped answering");
    case RunReason::kNotLoggedIn:
      return QCoreApplication::translate("qinglan-cli", "the site answered as to someone not logged in");
    case RunReason::kSiteBusy:
      return bare ? QCoreApplication::translate("qinglan-cli", "the site is busy; try again later")
                  : QCoreApplication::translate("qinglan-cli", "the site is busy (%1); try again later")
                        .arg(detail);
    case RunReason::kRunBound:
      return QCoreApplication::translate("qinglan-cli", "the run bound was reached");
    case RunReason::kNotStarted:
      return QCoreApplication::translate(
          "qinglan-cli", "not started: the run ended before its turn (its bound, or a signal)");
    case RunReason::kHistoryLost:
      return bare ? QCoreApplication::translate("qinglan-cli", "the history lost a write")
                  : QCoreApplication::translate("qinglan-cli", "the history lost a write: %1").arg(detail);
    case RunReason::kNoLock:
      return bare ? QCoreApplication::translate("qinglan-cli", "no run lock could be made")
                  : QCoreApplication::translate("qinglan-cli", "no run lock could be made: %1").arg(detail);
    case RunReason::kHeld:
      return bare ? QCoreApplication::translate("qinglan-cli", "another run holds the account")
                  : QCoreApplication::translate("qinglan-cli", "another run holds the account (%1)")
                        .arg(detail);
    case RunReason::kLoggedOut:
      return QCoreApplication::translate("qinglan-cli", "logged out during the run");
    case RunReason::kWindowClosed:
      return QCoreApplication::translate("qinglan-cli", "the window was closed during the run");
    case RunReason::kSignal:
      return bare ? QCoreApplication::translate("qinglan-cli", "stopped by a signal")
                  : QCoreApplication::translate("qinglan-cli", "stopped by %1").arg(detail);
    case RunReason::kProcessGone:
      return QCoreApplication::translate("qinglan-cli", "its process ended before the run did");
    case RunReason::kDropped:
      return QCoreApplication::translate("qinglan-cli", "the run was given up before its end");
  }
  return detail;
}

QString EndWords(Outcome outcome, RunReason reason, const QString& detail) {
  const QString why = ReasonWords(reason, detail);
  return why.isEmpty() ? OutcomeWords(outcome)
                       : QCoreApplication::translate("qinglan-cli", "%1: %2").arg(OutcomeWords(outcome), why);
}

}  // namespace qinglan::cli
