#include "runs/run_tally.h"

#include <QStringDecoder>

#include "text/codepage.h"

namespace qinglan {

namespace {

bool IsAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

QString Shown(const ShownReply& shown) {
  return SiteText(shown.message.empty() ? shown.result : shown.message);
}

QString Requests(int n) {
  return n == 1 ? QStringLiteral(u"1 request") : QStringLiteral(u"%1 requests").arg(n);
}

}  // namespace

QString SiteText(std::string_view bytes) {
  if (!IsAscii(bytes)) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError()) return text;
  }
  return FromCodePage(bytes);
}

QString LoginCommand(QStringView account) {
  if (account.isEmpty()) return QStringLiteral(u"`qinglan-cli login NAME`");
  QString name;
  bool quoted = false;
  // A control character is written \xHH, whose "\" a shell reads only in quotes.
  for (const QChar c : EscapeControls(account)) {
    const char16_t u = c.unicode();
    if (u == u'\'') {
      name += QStringLiteral(u"'\\''");
      quoted = true;
    } else {
      // Letters, digits, "._-@+" and whatever lies beyond ASCII stand bare in a shell's word.
      const bool bare = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                        u == u'.' || u == u'_' || u == u'-' || u == u'@' || u == u'+' || u >= 0xa0;
      if (!bare) quoted = true;
      name += c;
    }
  }
  if (quoted) name = u'\'' + name + u'\'';
  // A name that starts like an option follows "--", which ends the options.
  if (account.startsWith(u'-')) name.prepend(QStringLiteral(u"-- "));
  return QStringLiteral(u"`qinglan-cli login %1`").arg(name);
}

void RunTally::Login(const LoginResult& result) {
  login_ = result;
  Answered(result.kind != LoginResult::Kind::kNoReply && result.kind != LoginResult::Kind::kForeign);
}

void RunTally::Answered(bool answered) {
  if (answered) {
    unanswered_in_a_row_ = 0;
    return;
  }
  ++unanswered_;
  ++unanswered_in_a_row_;
  if (unanswered_in_a_row_ > longest_unanswered_) longest_unanswered_ = unanswered_in_a_row_;
}

void RunTally::Points(const PointsReading& reading, bool before) {
  // A page came back when anything of it was read; an empty page is no answer.
  (before ? points_before_ : points_after_) = reading.points;
  Answered(reading.points.has_value() || !reading.cell.empty());
}

void RunTally::SignIn(const SignInResult& result) {
  Answered(result.kind != SignInKind::kNoReply);
  if (result.kind == SignInKind::kNotLoggedIn) not_logged_in_ = true;
  if (result.kind == SignInKind::kSignedIn || result.kind == SignInKind::kAlreadySignedIn) signed_in_ = true;
  if (result.kind != SignInKind::kNoReply) sign_in_reply_ = Shown(result.shown);
}

void RunTally::Step(const StepReport& report) {
  Answered(report.kind != StepKind::kNoReply);
  if (report.kind == StepKind::kNotLoggedIn) not_logged_in_ = true;
  if (report.kind == StepKind::kClaimed) claimed_.insert(report.task);
}

void RunTally::Interrupt(QString why, Outcome outcome) {
  if (interrupted_) return;
  interrupted_ = std::move(why);
  interrupted_as_ = outcome;
}

void RunTally::NeedsYou(QString why) {
  needs_you_ = std::move(why);
}

RunEnd RunTally::Decide() const {
  RunEnd end;
  end.points_before = points_before_;
  end.points_after = points_after_;
  end.signed_in = signed_in_;
  end.sign_in_reply = sign_in_reply_;
  const auto ended = [&end](Outcome outcome, QString why) {
    end.outcome = outcome;
    end.detail = std::move(why);
    return end;
  };
  if (needs_you_) return ended(Outcome::kNeedsYou, *needs_you_);
  // An interrupted login (the window closed, the bound reached) did not fail by itself.
  const bool login_cut = login_ && login_->kind == LoginResult::Kind::kNoReply && interrupted_;
  if (login_ && !login_cut) {
    switch (login_->kind) {
      case LoginResult::Kind::kLoggedIn:
        break;
      case LoginResult::Kind::kRefused:
        return ended(Outcome::kNeedsYou, QStringLiteral(u"the site refused the password (%1): run %2")
                                             .arg(SiteText(login_->reason), LoginCommand(account_)));
      case LoginResult::Kind::kCaptcha:
        return ended(Outcome::kNeedsYou,
                     QStringLiteral(u"the site asks for a captcha: run %1").arg(LoginCommand(account_)));
      case LoginResult::Kind::kNoReply:
        return ended(Outcome::kFailed, QStringLiteral(u"the login service did not answer"));
      case LoginResult::Kind::kForeign:
        return ended(Outcome::kFailed, QStringLiteral(u"the login was answered from another address"));
    }
  }
  if (interrupted_) return ended(interrupted_as_, *interrupted_);
  if (logged_out_) return ended(Outcome::kInterrupted, QStringLiteral(u"logged out during the run"));
  if (longest_unanswered_ > 0) {
    QString why = QStringLiteral(u"the site did not answer %1 in a row").arg(Requests(longest_unanswered_));
    if (unanswered_ > longest_unanswered_) why += QStringLiteral(u" (%1 in all)").arg(Requests(unanswered_));
    return ended(Outcome::kFailed, why);
  }
  if (not_logged_in_) {
    return ended(Outcome::kFailed, QStringLiteral(u"the site answered as to someone not logged in"));
  }
  return ended(Outcome::kDone, {});
}

}  // namespace qinglan
