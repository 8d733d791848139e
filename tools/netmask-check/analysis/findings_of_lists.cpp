// The findings of a list: where its rules lie, what each rule shows, and
// what its allow comments keep out.
#include "analysis.h"

#include <algorithm>
#include "netmask/detail/rule.h"
#include "text.h"

namespace netmask_check {

namespace {

// FNV-1a, the same on every platform, where std::hash may be 32 bits.
class Hash {
 public:
  Hash() = default;
  void add(const void *data, std::size_t size) {
    const auto *bytes = static_cast<const unsigned char *>(data);
    for (std::size_t i = 0; i < size; ++i) {
      value_ = (value_ ^ bytes[i]) * 0x100000001b3;
    }
  }
  void add(std::string_view text) {
    add(text.data(), text.size());
    add("", 1);  // so that no two texts run into one
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325;
};

std::uint64_t coverage_key(const Ranged &ranged, const Ranged &cover) {
  return std::uint64_t{ranged.first()} << 12 |
         static_cast<std::uint64_t>(ranged.length()) << 6 |
         static_cast<std::uint64_t>(cover.length());
}

Coverage coverage_with(const RuleList &list, const EachCoverageKey *each_key,
                       Covers covers) {
  // Sorted first, so that the sort's room is given back before the covers
  // take theirs.
  const std::vector<Ranged> &order = list.in_range_order();
  const bool keep = covers == Covers::kept;
  Coverage coverage;
  if (keep) {
    coverage.covered_by.assign(list.size(), no_rule);
    coverage.same_range.assign(list.size(), false);
  }
  const Ranged *cover = nullptr;
  for (const Ranged &ranged : order) {
    const std::uint32_t rule = ranged.rule();
    if (cover != nullptr && ranged.last() <= cover->last()) {
      if (keep) {
        coverage.covered_by[rule] = cover->rule();
        coverage.same_range[rule] =
            ranged.first() == cover->first() && ranged.last() == cover->last();
      }
      // What a rule of length 0 covers, its own finding names.
      if (cover->length() == 0) {
        ++coverage.covered_by_all;
      } else if (each_key != nullptr) {
        (*each_key)(coverage_key(ranged, *cover), rule);
      }
    } else {
      cover = &ranged;
      if (ranged.length() == 0) coverage.allows_all = rule;
    }
  }
  return coverage;
}

}  // namespace

Coverage coverage_of(const RuleList &list) {
  return coverage_with(list, nullptr, Covers::kept);
}

Coverage coverage_of(const RuleList &list, const EachCoverageKey &each_key,
                     Covers covers) {
  return coverage_with(list, &each_key, covers);
}

void describe(Finding *finding, const RuleList &list,
              const std::vector<Source> &sources) {
  if (!finding->names_another) return;
  finding->other = list.place(finding->other_rule);
  std::string &message = finding->message;
  message = finding->kind == Kind::same_range ? "the same as " : "covered by ";
  message += sources[finding->other.source].place;
  message += ':';
  add_number(&message, finding->other.line);
  message += ' ';
  add_quoted(&message, list.text(finding->other_rule));
  message += ": this rule never changes an answer";
}

namespace {

// The findings of a list as a whole: a limit reached, empty, CR LF line
// ends, a byte order mark.
void find_in_list(const RuleList &list, const Found &found) {
  const Place the_list{list.sources.empty() ? 0 : list.sources.front(), 0};
  if (!list.limit.empty()) {
    found({Kind::list_limit, list.limit_place,
           "the list has reached " + list.limit +
               ": this rule and all that follow are not read, and what is "
               "reported is of the rules before it"},
          no_rule);
  }
  if (list.size() == 0) {
    found({Kind::empty_list, the_list, "no rules: the list allows nothing"},
          no_rule);
  }
  if (list.cr_within_rules > 0) {
    found({Kind::crlf, the_list,
           std::to_string(list.cr_within_rules) + " of " +
               count_of(list.size(), "rule", "rules") +
               " hold a carriage return within them (CR line ends): a file "
               "of CR line ends is one line, whose rules after the first "
               "are read as no rules"},
          no_rule);
  } else if (list.crlf_rules > 0) {
    found({Kind::crlf, the_list,
           std::to_string(list.crlf_rules) + " of " +
               count_of(list.size(), "rule", "rules") +
               " end in a carriage return (CRLF line ends): a host that "
               "strips only the newline passes it on as part of the rule"},
          no_rule);
  }
  for (const std::uint32_t source : list.byte_order_marks) {
    found({Kind::byte_order_mark,
           {source, 1},
           "the file starts with a UTF-8 byte order mark, which a host "
           "reads as part of its first line"},
          no_rule);
  }
}

// A rule of length 0 that hides what it does is an error, which a gate that
// fails on errors must not let through.
// A NUL byte in the line hides the rest of it.
bool is_plain_allows_all(const std::string &text) {
  return text.find('\0') == std::string::npos &&
         netmask::detail::rule::is_plain_allows_all(text.c_str());
}

// What the list's rule of length 0, TEXT, lets in, and the COVERED rules
// that it makes redundant.
std::string allows_all_message(const std::string &text, const Record &record,
                               std::uint64_t covered) {
  std::string message = quoted(text) +
                        " has length 0: with it, the list allows every "
                        "address, and texts that are no address";
  if (record.has(Record::unread_network)) {
    message += "; its network is never read";
  }
  if (covered == 1) {
    message += "; it covers the other rule";
  } else if (covered > 1) {
    message += "; it covers the other " + count_of(covered, "rule", "rules");
  }
  return message;
}

// A line read whole, as the library reads it, and shown as it starts.
std::string too_long_message(const RuleList &list, std::uint32_t rule) {
  const Record &record = list.records[rule];
  const std::string text = list.text(rule);
  std::string message = "the line has " +
                        std::to_string(list.cut(rule) + text.size()) +
                        " bytes, read as the library reads them: it starts " +
                        quoted(text) + ", and ";
  if (!record.has(Record::allows)) return message + "fails closed";
  return message + "allows " +
         std::string(DottedText(record.first, record.length).view());
}

}  // namespace

namespace {

// The kinds of MASK by name, joined by commas.
std::string kind_names(std::uint64_t mask) {
  std::string names;
  for (const KindInfo &info : kinds) {
    if ((mask & kind_bit(info.kind)) == 0) continue;
    names += (names.empty() ? "" : ",") + std::string(info.name);
  }
  return names;
}

// An allow comment that keeps nothing out, of the kinds it names, USED.
void find_unused(const RuleList::AllowComment &comment, std::uint64_t used,
                 const Found &found) {
  const std::string said = "the allow comment ";
  if (comment.rule == no_rule) {
    found({Kind::unused_allow, comment.place,
           said + "comes before no rule, so it allows nothing"},
          no_rule);
    return;
  }
  if (!comment.unknown.empty()) {
    found({Kind::unused_allow, comment.place,
           said + "names " + quoted(comment.unknown) +
               ", which is no kind of finding (see --help)"},
          no_rule);
  }
  const std::uint64_t unused = comment.kinds & ~used;
  if (unused != 0) {
    found({Kind::unused_allow, comment.place,
           said + "allows " + kind_names(unused) +
               ", and the rule after it has no such finding"},
          no_rule);
  }
}

}  // namespace

void find(const RuleList &list, const Coverage &coverage,
          const std::vector<Source> &sources, const Found &found,
          bool messages) {
  find_in_list(list, found);
  // The kinds that each allow comment kept out.
  std::vector<std::uint64_t> used(list.allow_comments.size(), 0);
  const auto of_rule = [&](Finding finding, std::uint32_t rule) {
    const RuleList::AllowComment *comment = list.allow_comment_of(rule);
    if (comment != nullptr && (comment->kinds & kind_bit(finding.kind)) != 0) {
      finding.allowed_by_comment = true;
      used[static_cast<std::size_t>(comment - list.allow_comments.data())] |=
          kind_bit(finding.kind);
    }
    found(finding, rule);
  };
  for (std::uint32_t i = 0; i < list.size(); ++i) {
    const Record &record = list.records[i];
    const Place place = list.place(i);
    if (record.has(Record::too_long)) {
      of_rule({Kind::line_too_long, place, too_long_message(list, i)}, i);
    } else if (record.has(Record::trapped)) {
      for (Trap &trap : list.traps(i)) {
        of_rule({trap.kind, place, std::move(trap.message)}, i);
      }
    }
    const std::uint32_t cover =
        coverage.covered_by.empty() ? no_rule : coverage.covered_by[i];
    if (cover != no_rule && cover != coverage.allows_all) {
      const bool same = coverage.same_range[i];
      Finding finding{same ? Kind::same_range : Kind::covered, place, ""};
      finding.names_another = true;
      finding.other_rule = cover;
      if (messages) describe(&finding, list, sources);
      of_rule(finding, i);
    }
    if (i == coverage.allows_all) {
      const std::string text = list.text(i);
      of_rule(
          {is_plain_allows_all(text) ? Kind::allows_all
                                     : Kind::hidden_allows_all,
           place, allows_all_message(text, record, coverage.covered_by_all)},
          i);
    }
  }
  for (std::size_t c = 0; c < list.allow_comments.size(); ++c) {
    find_unused(list.allow_comments[c], used[c], found);
  }
}

std::uint64_t finding_key(const Finding &finding, const RuleList &list,
                          std::uint32_t rule) {
  Hash hash;
  hash.add(about(finding.kind).name);
  if (rule != no_rule) hash.add(list.text(rule));
  hash.add(finding.message);
  return hash.value();
}

}  // namespace netmask_check
