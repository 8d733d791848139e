/*
 * Decides what becomes of a finding or a complaint and what it makes of the exit status. counts
 * asks left for a verdict, which tests --hide, the allow comment, the baseline and --error in that
 * order, and then raises the status through worst, which never lowers it. load_baseline has to run
 * before the first finding, since left skips the baseline while none is loaded. Hidden errors add
 * up by kind until tell_hidden_errors reports and clears them.
 */
#include "gate.h"

#include "text.h"

namespace netmask_check {

bool Gate::load_baseline() {
  if (options_.baseline.empty()) return true;
  baseline_ = std::make_unique<Baseline>(options_.baseline);
  if (!baseline_->error().empty()) {
    complain(quoted(options_.baseline) + ": " + baseline_->error());
    return false;
  }
  if (baseline_->written_by_2_0()) {
    // This makes the status 2 but still ends in true, so a caller can go on with the baseline
    // loaded.
    complain(quoted(options_.baseline) +
             ": it knows a line too long to keep by its first 64 bytes "
             "alone, as netmask-check 2.0 wrote it, and no longer by what "
             "the line allows: write the baseline again");
  }
  return true;
}

Gate::Left Gate::left(Finding *finding, const std::string *text) {
  if (options_.hidden.count(finding->kind) != 0) {
    // The severity is still the finding's own here: a warning whose kind is in both --hide and
    // --error is not counted as a hidden error.
    if (finding->severity == Severity::error) ++hidden_errors_[finding->kind];
    return Left::hidden;
  }
  if (finding->allowed_by_comment && !options_.no_allow_comments) {
    return Left::by_comment;
  }
  if (baseline_ != nullptr) {
    const std::string kind = about(finding->kind).name;
    const std::string escaped_text = text != nullptr ? escaped(*text) : "";
    // Asked only after the two tests above, so a finding that is hidden or allowed by a comment
    // uses up no entry of the baseline.
    if (baseline_->take(
            kind, escaped(sources_[finding->place.source].name),
            Baseline::key(kind, text != nullptr ? &escaped_text : nullptr,
                          finding->message))) {
      return Left::by_baseline;
    }
  }
  if (options_.errors.count(finding->kind) != 0) {
    finding->severity = Severity::error;
  }
  return Left::in;
}

bool Gate::counts(Finding *finding, const std::string *text, Printer *printer) {
  switch (left(finding, text)) {
    case Left::by_comment:
      printer->kept_out(*finding, text, KeptOut::by_comment);
      return false;
    case Left::by_baseline:
      printer->kept_out(*finding, text, KeptOut::by_baseline);
      return false;
    case Left::hidden:
      return false;
    case Left::in:
      break;
  }
  if (finding->severity == Severity::error) {
    worst(2);
  } else if (options_.mode != Options::Mode::diff &&
             options_.fail_on_warnings) {
    worst(1);
  }
  return true;
}

std::uint64_t Gate::tell_hidden_errors(const std::string &list_name) {
  std::uint64_t count = 0;
  std::string names;
  for (const auto &[kind, errors] : hidden_errors_) {
    count += errors;
    names += std::string(names.empty() ? "" : ",") + about(kind).name;
  }
  hidden_errors_.clear();
  if (count > 0) {
    complain_to(err_, list_name + ": " + count_of(count, "error", "errors") +
                          " hidden by --hide=" + names);
  }
  return count;
}

void Gate::complain(const std::string &message) {
  complain_to(err_, message);
  worst(2);
}

void complain_to(std::FILE *err, const std::string &message) {
  (void)std::fputs(("netmask-check: " + message + "\n").c_str(), err);
}

}  // namespace netmask_check
