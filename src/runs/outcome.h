// How a run of an account ended and why, and the one table that says what each means to every front
// end: the exit code of the command line, whether a notice counts it as a problem, the word plain
// output shows, the word JSON and the history's file hold. Each front end words a reason in its own
// language; none of them learns an outcome from a sentence.
//
// Header only: the history stores these words, and it sits below the run service.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qinglan {

// The outcome of a run, stored as the words of kOutcomes.
enum class Outcome : std::uint8_t {
  kRunning,      // begun and not ended yet
  kDone,         // everything asked for was done
  kFailed,       // the network or the site failed, or the run never started
  kNeedsYou,     // a person must act: captcha asked, wrong password, no password remembered or usable
  kSkipped,      // another run of the account held it
  kInterrupted,  // its window closed, its process was stopped or died, or the member logged out
};

// Why a run ended as it did. Each reason belongs to one outcome (kReasons).
enum class RunReason : std::uint8_t {
  kNone,                // done, or still running
  kPasswordRefused,     // the site refused the password; its text beside
  kCaptchaAsked,        // the site asks for a captcha, which an unattended run never answers
  kCaptchaNotAnswered,  // the login's captcha answers were none taken, or none typed
  kNoTerminal,          // a captcha was asked and there is no terminal to answer it on
  kNoPassword,          // no remembered password
  kPasswordUnreadable,  // the remembered password cannot be opened
  kLoginNoReply,        // the login service did not answer
  kLoginForeign,        // the login was answered from another address
  kNoCaptchaPicture,    // no captcha picture came back, or none that can be shown
  kSiteSilent,          // the site stopped answering
  kNotLoggedIn,         // the site answered as to someone not logged in
  kSiteBusy,            // the site said to come back later (系统繁忙, 操作太频繁); its text beside
  kRunBound,            // the run's bound was reached while the account ran
  kNotStarted,          // the run's bound was reached before the account's turn
  kHistoryLost,         // the history lost a write of the run
  kNoLock,              // no run lock could be made
  kHeld,                // another run holds the account; who, beside
  kLoggedOut,           // the member logged out during the run
  kWindowClosed,        // the window was closed during the run
  kSignal,              // a signal stopped the process; its name beside
  kProcessGone,         // the process that ran it is gone (killed outright)
  kDropped,             // the run was given up before its end
};

// One outcome as every front end tells it.
struct OutcomeRow {
  Outcome outcome;
  std::string_view word;   // the history's and JSON's word: "needs_you"
  std::string_view shown;  // plain output's word: "needs you"
  int exit_code;           // of qinglan-cli, for a run with no worse account
  int rank;                // the run's exit code is its worst account's: the highest rank
  bool problem;            // a notice "only on problems" is sent for it
};

// The exit codes of qinglan-cli; a signal's is kExitSignalBase + its number.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNeedsYou = 3;
inline constexpr int kExitSkipped = 4;
inline constexpr int kExitSignalBase = 128;

inline constexpr std::array<OutcomeRow, 6> kOutcomes = {{
    {Outcome::kRunning, "running", "running", kExitFailed, 2, true},
    {Outcome::kDone, "done", "done", kExitDone, 0, false},
    {Outcome::kFailed, "failed", "failed", kExitFailed, 2, true},
    {Outcome::kNeedsYou, "needs_you", "needs you", kExitNeedsYou, 3, true},
    {Outcome::kSkipped, "skipped", "skipped", kExitSkipped, 1, false},
    {Outcome::kInterrupted, "interrupted", "interrupted", kExitFailed, 2, true},
}};

struct ReasonRow {
  RunReason reason;
  Outcome outcome;
  std::string_view word;  // the history's and JSON's word; empty for kNone
};

inline constexpr std::array<ReasonRow, 23> kReasons = {{
    {RunReason::kNone, Outcome::kDone, ""},
    {RunReason::kPasswordRefused, Outcome::kNeedsYou, "password_refused"},
    {RunReason::kCaptchaAsked, Outcome::kNeedsYou, "captcha_asked"},
    {RunReason::kCaptchaNotAnswered, Outcome::kNeedsYou, "captcha_not_answered"},
    {RunReason::kNoTerminal, Outcome::kNeedsYou, "no_terminal"},
    {RunReason::kNoPassword, Outcome::kNeedsYou, "no_password"},
    {RunReason::kPasswordUnreadable, Outcome::kNeedsYou, "password_unreadable"},
    {RunReason::kLoginNoReply, Outcome::kFailed, "login_no_reply"},
    {RunReason::kLoginForeign, Outcome::kFailed, "login_foreign"},
    {RunReason::kNoCaptchaPicture, Outcome::kFailed, "no_captcha_picture"},
    {RunReason::kSiteSilent, Outcome::kFailed, "site_silent"},
    {RunReason::kNotLoggedIn, Outcome::kFailed, "not_logged_in"},
    {RunReason::kSiteBusy, Outcome::kFailed, "site_busy"},
    {RunReason::kRunBound, Outcome::kFailed, "run_bound"},
    {RunReason::kNotStarted, Outcome::kFailed, "not_started"},
    {RunReason::kHistoryLost, Outcome::kFailed, "history_lost"},
    {RunReason::kNoLock, Outcome::kFailed, "no_lock"},
    {RunReason::kHeld, Outcome::kSkipped, "held"},
    {RunReason::kLoggedOut, Outcome::kInterrupted, "logged_out"},
    {RunReason::kWindowClosed, Outcome::kInterrupted, "window_closed"},
    {RunReason::kSignal, Outcome::kInterrupted, "signal"},
    {RunReason::kProcessGone, Outcome::kInterrupted, "process_gone"},
    {RunReason::kDropped, Outcome::kInterrupted, "dropped"},
}};

constexpr const OutcomeRow& RowOf(Outcome outcome) {
  for (const OutcomeRow& row : kOutcomes) {
    if (row.outcome == outcome) return row;
  }
  return kOutcomes[0];
}

constexpr const ReasonRow& RowOf(RunReason reason) {
  for (const ReasonRow& row : kReasons) {
    if (row.reason == reason) return row;
  }
  return kReasons[0];
}

// The outcome a reason ends a run as.
constexpr Outcome OutcomeOf(RunReason reason) {
  return RowOf(reason).outcome;
}

constexpr std::optional<Outcome> OutcomeFromWord(std::string_view word) {
  for (const OutcomeRow& row : kOutcomes) {
    if (row.word == word) return row.outcome;
  }
  return std::nullopt;
}

// A stored reason word; an unknown one (a newer version's) or none reads as kNone.
constexpr RunReason ReasonFromWord(std::string_view word) {
  for (const ReasonRow& row : kReasons) {
    if (!row.word.empty() && row.word == word) return row.reason;
  }
  return RunReason::kNone;
}

// The exit code of a run whose accounts ended so: the worst account's, done when there is none.
template <typename Outcomes>
constexpr int ExitCodeOf(const Outcomes& outcomes) {
  const OutcomeRow* worst = &RowOf(Outcome::kDone);
  for (const Outcome outcome : outcomes) {
    const OutcomeRow& row = RowOf(outcome);
    if (row.rank > worst->rank) worst = &row;
  }
  return worst->exit_code;
}

}  // namespace qinglan
