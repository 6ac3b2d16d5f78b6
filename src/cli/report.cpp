#include "cli/report.h"

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/order_messages.h"

namespace quorvel::cli {
namespace {

using Json = nlohmann::json;

std::string Dump(const Json& json) {
  // Texts the program did not make (links, API messages) may hold bytes that are no UTF-8.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Duration(double seconds) {
  const long long s = std::llround(seconds);
  char text[32];
  if (s >= 3600) {
    (void)std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  } else {
    (void)std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  }
  return text;
}

struct Row {
  const char* label;
  Outcome outcome;
};
constexpr Row kRows[] = {
    {"accepted", Outcome::Accepted},  {"not same site", Outcome::NotSameSite},
    {"not valid", Outcome::NotValid}, {"skipped (already sent)", Outcome::Skipped},
    {"not sent", Outcome::NotSent},   {"over quota", Outcome::QuotaExhausted},
    {"refused", Outcome::Refused},    {"failed", Outcome::Failed},
};

}  // namespace

Reporter::Reporter(ReportOptions options) : o_(std::move(options)) {
  if (!o_.clock) o_.clock = [] { return std::chrono::steady_clock::now(); };
}

void Reporter::Error(const std::string& message) { o_.err << "quorvel-push: " << message << "\n"; }

void Reporter::Sources(const Collection& collection) {
  for (const SourceReport& s : collection.sources) {
    if (!s.error.empty()) {
      sourceErrors_.push_back(s.name + ": " + s.error);
      Error(sourceErrors_.back());
    } else if (!s.note.empty()) {
      Error(s.name + ": " + s.note);
    }
  }
}

void Reporter::Begin(std::size_t toSend, std::string engine, std::string site) {
  total_ = toSend;
  done_ = 0;
  counts_ = {};
  progressShown_ = false;
  engine_ = std::move(engine);
  site_ = std::move(site);
  start_ = o_.clock();
}

std::string Reporter::Label() const {
  return o_.severalTargets && !engine_.empty() ? engine_ + ": " : std::string();
}

void Reporter::Result(const Link& link, const LinkResult& result) {
  ++counts_[static_cast<std::size_t>(result.outcome)];
  if (result.outcome != Outcome::Skipped) ++done_;
  if (o_.json) {
    Json line = {{"link", link.shown},
                 {"outcome", OutcomeName(result.outcome)},
                 {"http_status", result.httpStatus},
                 {"message", result.message},
                 {"attempts", result.attempts},
                 {"reason", result.reason}};
    if (link.date) line["date"] = FormatLinkDate(*link.date);
    if (!engine_.empty()) line["engine"] = engine_;
    o_.out << Dump(line) << "\n";
  } else if (result.outcome == Outcome::WouldSend) {
    o_.out << Label() << link.shown << "\n";
  } else if (!o_.terminal) {
    o_.err << Label() << OutcomeName(result.outcome) << " " << link.shown;
    if (!result.message.empty()) o_.err << " (" << result.message << ")";
    o_.err << "\n";
  }
  if (o_.terminal && result.outcome != Outcome::Skipped) Progress(done_ == total_);
}

void Reporter::Planned(const PlannedLink& planned) {
  ++counts_[static_cast<std::size_t>(Outcome::WouldSend)];
  ++done_;
  static constexpr const char* kPlacements[] = {"new", "changed", "resend", "skipped"};
  if (o_.json) {
    const auto date = [](const std::optional<std::int64_t>& at) {
      return at ? Json(FormatLinkDate(*at)) : Json(nullptr);
    };
    Json line = {{"link", planned.link.shown},
                 {"outcome", OutcomeName(Outcome::WouldSend)},
                 {"date", date(planned.link.date)},
                 {"placement", kPlacements[static_cast<std::size_t>(planned.placement)]},
                 {"accepted", date(planned.accepted)},
                 {"why", WhyPlaced(planned)}};
    if (!engine_.empty()) line["engine"] = engine_;
    o_.out << Dump(line) << "\n";
    return;
  }
  o_.out << Label() << planned.link.shown << "\t" << ShownDate(planned) << "\t"
         << WhyPlaced(planned) << "\n";
}

void Reporter::Held(std::span<const PlannedLink> links, const std::string& message) {
  counts_[static_cast<std::size_t>(Outcome::NotSent)] += links.size();
  if (!o_.json) return;
  for (const PlannedLink& planned : links) {
    Json line = {{"link", planned.link.shown},
                 {"outcome", OutcomeName(Outcome::NotSent)},
                 {"http_status", 0},
                 {"message", message},
                 {"attempts", 0}};
    if (!engine_.empty()) line["engine"] = engine_;
    o_.out << Dump(line) << "\n";
  }
}

void Reporter::Progress(bool last) {
  const auto now = o_.clock();
  if (!last && progressShown_ && now - lastDrawn_ < std::chrono::milliseconds(100)) return;
  lastDrawn_ = now;
  progressShown_ = true;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0.0;
  constexpr std::size_t kWidth = 30;
  const std::size_t filled = total_ == 0 ? kWidth : done_ * kWidth / total_;
  char line[200];
  (void)std::snprintf(
      line, sizeof line, "\r%s[%s%s] %zu/%zu  %.1f/s  %s left ", Label().c_str(),
      std::string(filled, '#').c_str(), std::string(kWidth - filled, '-').c_str(), done_, total_,
      rate, rate > 0 ? Duration(static_cast<double>(total_ - done_) / rate).c_str() : "?");
  o_.err << line << std::flush;
}

void Reporter::Finish(std::optional<std::int64_t> remain, const std::string& stopReason,
                      int exitCode) {
  if (progressShown_) o_.err << "\n";
  if (!stopReason.empty()) Error(Label() + "stopped: " + stopReason);
  if (o_.json) {
    Json summary = Json::object();
    for (const Row& row : kRows)
      summary[std::string(OutcomeName(row.outcome))] = Count(row.outcome);
    if (o_.dryRun) summary["would_send"] = Count(Outcome::WouldSend);
    summary["remain"] = remain ? Json(*remain) : Json(nullptr);
    summary["source_errors"] = sourceErrors_;
    summary["stop_reason"] = stopReason;
    summary["exit_code"] = exitCode;
    if (!engine_.empty()) {
      summary["engine"] = engine_;
      summary["site"] = site_;
    }
    o_.out << Dump({{"summary", summary}}) << "\n";
    return;
  }
  if (o_.dryRun) {
    o_.err << Label() << Count(Outcome::WouldSend) << " to send, " << Count(Outcome::Skipped)
           << " skipped (already sent)";
    if (Count(Outcome::NotSent) > 0) o_.err << ", " << Count(Outcome::NotSent) << " not sent";
    o_.err << "\n";
    return;
  }
  if (o_.severalTargets && !engine_.empty()) o_.out << engine_ << " (" << site_ << ")\n";
  char line[80];
  for (const Row& row : kRows) {
    (void)std::snprintf(line, sizeof line, "%-24s %8zu\n", row.label, Count(row.outcome));
    o_.out << line;
  }
  (void)std::snprintf(line, sizeof line, "%-24s %8s\n", "remaining quota",
                      remain ? std::to_string(*remain).c_str() : "unknown");
  o_.out << line;
}

}  // namespace quorvel::cli
