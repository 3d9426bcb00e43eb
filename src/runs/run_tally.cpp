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
  if (account.isEmpty()) return QStringLiteral(u"qinglan-cli login NAME");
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
  return QStringLiteral(u"qinglan-cli login %1").arg(name);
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
  if (result.kind == SignInKind::kBusy && !busy_)
    busy_ = result.shown.message.empty() ? result.shown.result : result.shown.message;
  if (result.kind == SignInKind::kNotLoggedIn) not_logged_in_ = true;
  if (result.kind == SignInKind::kSignedIn || result.kind == SignInKind::kAlreadySignedIn) signed_in_ = true;
  if (result.kind != SignInKind::kNoReply) sign_in_reply_ = Shown(result.shown);
}

void RunTally::Step(const StepReport& report) {
  Answered(report.kind != StepKind::kNoReply);
  if (report.kind == StepKind::kNotLoggedIn) not_logged_in_ = true;
  if (report.kind == StepKind::kClaimed) claimed_.insert(report.task);
  if (report.kind == StepKind::kBusy && !busy_)
    busy_ = report.message.empty() ? report.result : report.message;
}

void RunTally::Interrupt(RunReason reason, QString detail) {
  if (interrupted_) return;
  interrupted_ = reason;
  interrupted_detail_ = std::move(detail);
}

void RunTally::NeedsYou(RunReason reason) {
  needs_you_ = reason;
}

void RunTally::Fail(RunReason reason) {
  if (!failed_) failed_ = reason;
}

RunEnd RunTally::Decide() const {
  RunEnd end;
  end.account = account_;
  end.points_before = points_before_;
  end.points_after = points_after_;
  end.signed_in = signed_in_;
  end.sign_in_reply = sign_in_reply_;
  const auto ended = [&end](RunReason reason, QString detail = {}, Text site_text = {}) {
    end.outcome = OutcomeOf(reason);
    end.reason = reason;
    end.detail = std::move(detail);
    end.site_text = std::move(site_text);
    return end;
  };
  if (needs_you_) return ended(*needs_you_);
  if (failed_) return ended(*failed_);
  // An interrupted run (the window closed, a signal, the bound reached) ends so, whatever its login
  // came back with before: a login cut short did not fail by itself, and a captcha asked at a prompt
  // a signal ended was never answered.
  if (interrupted_) return ended(*interrupted_, interrupted_detail_);
  if (login_) {
    switch (login_->kind) {
      case LoginResult::Kind::kLoggedIn:
        break;
      case LoginResult::Kind::kRefused:
        return ended(RunReason::kPasswordRefused, SiteText(login_->reason), login_->reason);
      case LoginResult::Kind::kCaptcha:
        return ended(RunReason::kCaptchaAsked);
      case LoginResult::Kind::kNoReply:
        return ended(RunReason::kLoginNoReply);
      case LoginResult::Kind::kForeign:
        return ended(RunReason::kLoginForeign);
    }
  }
  if (logged_out_) return ended(RunReason::kLoggedOut);
  if (longest_unanswered_ > 0) return ended(RunReason::kSiteSilent);
  if (busy_) return ended(RunReason::kSiteBusy, SiteText(*busy_), *busy_);
  if (not_logged_in_) return ended(RunReason::kNotLoggedIn);
  end.outcome = Outcome::kDone;
  return end;
}

}  // namespace qinglan
