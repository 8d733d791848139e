#include "lists.h"

#include <algorithm>

#include "input.h"
#include "netmask/detail/rule.h"
#include "text.h"

namespace netmask_check {
namespace {

bool is_rule(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && netmask::detail::rule::is_space(text[first])) {
    ++first;
  }
  return first < text.size() && text[first] != '#';
}

// How much of a line too long to check is kept, to be quoted.
constexpr std::size_t shown_of_a_long_line = 64;

}  // namespace

bool RuleList::add_line(std::uint32_t source, const Line &line) {
  if (line.number == 1 && line.text.substr(0, 3) == "\xef\xbb\xbf") {
    byte_order_marks.push_back(source);
  }
  if (!is_rule(line.reading)) {
    if (!ranges_only) add_comment(source, line);
    if (suspects != nullptr) suspects->add_line(source, line);
    return true;
  }
  if (full()) {
    if (limit_place.line == 0) limit_place = {source, line.number};
    return false;
  }
  add_rule(source, line);
  return true;
}

void RuleList::add_rule(std::uint32_t source, const Line &line) {
  const auto index = static_cast<std::uint32_t>(records.size());
  Record record{0, static_cast<std::uint16_t>(line.number), 0, 0};
  // A comment stays in its file: one at the end of a file comes before no
  // rule, even where the list goes on with another file.
  if (allow_pending_ && allow_comments.back().place.source == source) {
    allow_comments.back().rule = index;
    allowed_rules_.emplace_back(
        index, static_cast<std::uint32_t>(allow_comments.size() - 1));
  }
  allow_pending_ = false;
  if (line.ends_in_cr) ++crlf_rules;
  const std::size_t cr = line.text.find('\r');
  if (cr != std::string_view::npos && cr + 1 < line.text.size()) {
    ++cr_within_rules;
  }
  const Explanation explained = explain(line.reading);
  if (told != nullptr && explained.allows) {
    told->allowing(explained, {source, line.number}, line.text);
  }
  if (ranges_only) {
    add_range(source, line, explained);
    return;
  }
  record.first = explained.first;
  record.length = static_cast<std::uint8_t>(explained.length);
  if (explained.allows) record.flags |= Record::allows;
  if (explained.all_texts) {
    record.flags |= Record::all_texts;
    first_all_texts = std::min(first_all_texts, index);
  }
  if (explained.network_unread) record.flags |= Record::unread_network;
  if (line.reading.find('/') != std::string_view::npos) {
    record.flags |= Record::with_length;
  }
  std::string_view kept = line.text;
  if (line.cut > 0) {
    // Read as the whole line reads, and shown as it starts.
    record.flags |= Record::too_long | Record::kept_text | Record::trapped;
    kept = line.text.substr(0, shown_of_a_long_line);
    cuts_.emplace_back(index, line.cut + line.text.size() - kept.size());
  } else if (!is_plain_form(line.text, explained)) {
    record.flags |= Record::kept_text;
    // Found once, here, and kept for the findings.
    std::vector<Trap> found = traps_of(line.text, explained);
    // A network that length 0 never reads, or any trap, makes another
    // rule of the same range the one to keep.
    if (explained.network_unread || !found.empty()) {
      record.flags |= Record::trapped;
    }
    for (Trap &trap : found) {
      trap_bytes_ += trap.message.size();
      trap_rules_.push_back(index);
      traps_.push_back(std::move(trap));
    }
  }
  if (record.has(Record::kept_text)) {
    kept_rules_.push_back(index);
    kept_starts_.push_back(static_cast<std::uint32_t>(kept_bytes_.size()));
    kept_bytes_.append(kept);
  }
  add_place(index, source, line.number);
  records.push_back(record);
  ordered_ = false;
}

void RuleList::add_range(std::uint32_t source, const Line &line,
                         const Explanation &explained) {
  if (explained.allows) ranges.push_back({explained.first, explained.last});
  if (explained.all_texts && !any_all_texts()) first_all_texts = 0;
  const bool suspect = !explained.allows || explained.all_texts || line.cut > 0;
  may_have_errors = may_have_errors || suspect;
  if (suspects == nullptr) return;
  if (suspect) {
    suspects->add_line(source, line);
  } else {
    suspects->pass_rule();
  }
}

void RuleList::add_place(std::uint32_t rule, std::uint32_t source,
                         std::uint64_t line) {
  const std::uint64_t line_high = line >> 16;
  if (place_changes_.empty() || place_changes_.back().source != source ||
      place_changes_.back().line_high != line_high) {
    place_changes_.push_back({rule, source, line_high});
  }
  if (rule % Chunked<Record>::chunk_size == 0) {
    chunk_changes_.push_back(
        static_cast<std::uint32_t>(place_changes_.size() - 1));
  }
}

Place RuleList::place(std::size_t rule) const {
  // Searched among the changes within the rule's chunk of records, which
  // are one or two but where a list's rules lie far apart.
  const std::size_t chunk = rule >> Chunked<Record>::chunk_bits;
  const auto first = place_changes_.begin() + chunk_changes_[chunk];
  const auto end = chunk + 1 < chunk_changes_.size()
                       ? place_changes_.begin() + chunk_changes_[chunk + 1] + 1
                       : place_changes_.end();
  const auto change = std::upper_bound(
      first + 1, end, rule, [](std::size_t index, const PlaceChange &entry) {
        return index < entry.rule;
      });
  const PlaceChange &at = *(change - 1);
  return {at.source, at.line_high << 16 | records[rule].line_low};
}

std::uint64_t RuleList::line(std::size_t rule) const {
  return place(rule).line;
}

std::string RuleList::text(std::size_t rule) const {
  std::string text;
  assign_text(rule, &text);
  return text;
}

// Into a string that a caller keeps, whose room most texts then fit.
void RuleList::assign_text(std::size_t rule, std::string *text) const {
  const Record &record = records[rule];
  if (record.has(Record::kept_text)) {
    text->assign(kept_text(rule));
  } else if (record.has(Record::with_length)) {
    text->assign(DottedText(record.first, record.length).view());
  } else {
    text->assign(DottedText(record.first).view());
  }
}

std::string_view RuleList::kept_text(std::size_t rule) const {
  const auto found = std::lower_bound(kept_rules_.begin(), kept_rules_.end(),
                                      static_cast<std::uint32_t>(rule));
  const auto at = static_cast<std::size_t>(found - kept_rules_.begin());
  const std::size_t start = kept_starts_[at];
  const std::size_t end =
      at + 1 < kept_starts_.size() ? kept_starts_[at + 1] : kept_bytes_.size();
  return std::string_view(kept_bytes_).substr(start, end - start);
}

std::uint64_t RuleList::cut(std::size_t rule) const {
  const auto index = static_cast<std::uint32_t>(rule);
  const auto found =
      std::lower_bound(cuts_.begin(), cuts_.end(), index,
                       [](const auto &entry, std::uint32_t value) {
                         return entry.first < value;
                       });
  return found != cuts_.end() && found->first == index ? found->second : 0;
}

std::vector<Trap> RuleList::traps(std::size_t rule) const {
  const auto index = static_cast<std::uint32_t>(rule);
  const auto first =
      std::lower_bound(trap_rules_.begin(), trap_rules_.end(), index);
  const auto last = std::upper_bound(first, trap_rules_.end(), index);
  return {traps_.begin() + (first - trap_rules_.begin()),
          traps_.begin() + (last - trap_rules_.begin())};
}

Explanation RuleList::explanation(std::size_t rule) const {
  const Record &record = records[rule];
  if (!record.has(Record::too_long)) return explain(text(rule));
  Explanation explained{};
  explained.allows = record.has(Record::allows);
  explained.all_texts = record.has(Record::all_texts);
  explained.network_unread = record.has(Record::unread_network);
  explained.network = record.first;
  explained.length = record.length;
  explained.first = record.first;
  explained.last = explained.allows ? record.last() : 0;
  return explained;
}

void RuleList::shrink() {
  trap_rules_.shrink_to_fit();
  traps_.shrink_to_fit();
  kept_rules_.shrink_to_fit();
  kept_starts_.shrink_to_fit();
  kept_bytes_.shrink_to_fit();
}

namespace {

// The kinds of an allow comment, "# netmask-check: allow KIND[,KIND...]",
// after any white space; false for any other line.
bool allow_comment_kinds(std::string_view text, std::string_view *kinds) {
  const auto skip_blanks = [&] {
    while (!text.empty() && netmask::detail::rule::is_space(text.front())) {
      text.remove_prefix(1);
    }
  };
  const auto word = [&](std::string_view expected) {
    skip_blanks();
    if (text.substr(0, expected.size()) != expected) return false;
    text.remove_prefix(expected.size());
    return true;
  };
  if (!word("#") || !word("netmask-check:") || !word("allow")) return false;
  skip_blanks();
  std::size_t end = 0;
  while (end < text.size() && !netmask::detail::rule::is_space(text[end])) {
    ++end;
  }
  *kinds = text.substr(0, end);
  return !kinds->empty();
}

}  // namespace

void RuleList::add_comment(std::uint32_t source, const Line &line) {
  allow_pending_ = false;
  std::string_view names;
  if (!allow_comment_kinds(line.text, &names)) return;
  AllowComment comment;
  comment.place = {source, line.number};
  for (std::size_t start = 0; start <= names.size();) {
    std::size_t end = names.find(',', start);
    if (end == std::string_view::npos) end = names.size();
    const std::string name(names.substr(start, end - start));
    Kind kind = Kind::covered;
    if (kind_named(name, &kind)) {
      comment.kinds |= kind_bit(kind);
    } else if (comment.unknown.empty()) {
      comment.unknown = name;
    }
    start = end + 1;
  }
  allow_comments.push_back(std::move(comment));
  allow_pending_ = true;
}

const RuleList::AllowComment *RuleList::allow_comment_of(
    std::size_t rule) const {
  const auto found =
      std::lower_bound(allowed_rules_.begin(), allowed_rules_.end(), rule,
                       [](const std::pair<std::uint32_t, std::uint32_t> &entry,
                          std::size_t index) { return entry.first < index; });
  if (found == allowed_rules_.end() || found->first != rule) return nullptr;
  return &allow_comments[found->second];
}

bool RuleList::full() {
  if (!limit.empty()) return true;
  if (records.size() + ranges.size() >= most) {
    limit = std::to_string(most) + " rules, the most that a list holds";
  } else if (kept_bytes_.size() + trap_bytes_ >= most_kept_bytes) {
    limit = "1 GiB of rule texts in no plain form, the most that a list holds";
  }
  return !limit.empty();
}

// The rules sorted into buckets by the high half of their first address,
// in passes that read the rules in order. Within a bucket, what orders two
// rules (the low half, the length, the trap) and the rule's index fit one
// 64-bit number, so each bucket is sorted with no read of a rule, where a
// sort of indices would read two rules at each comparison, from anywhere in
// memory. Each pass takes the buckets of half of the rules, so that the
// numbers take 4 bytes a rule, as the coverage that follows does.
const std::vector<Ranged> &RuleList::in_range_order() const {
  if (ordered_) return order_;
  constexpr std::size_t buckets = 1 << 16;
  const auto bucket_of = [](const Record &record) {
    return static_cast<std::size_t>(record.first >> 16);
  };
  std::vector<std::uint32_t> starts(buckets + 1);
  for (const Record &record : records) {
    if (record.has(Record::allows)) ++starts[bucket_of(record) + 1];
  }
  for (std::size_t bucket = 1; bucket <= buckets; ++bucket) {
    starts[bucket] += starts[bucket - 1];
  }
  order_.assign(starts[buckets], Ranged(0, 0, 0));
  const std::size_t room = std::max<std::size_t>(order_.size() / 2, buckets);
  std::vector<std::uint64_t> sorted;
  std::vector<std::uint32_t> next;
  for (std::size_t from = 0, to = 1; from < buckets; from = to++) {
    while (to < buckets && starts[to + 1] - starts[from] <= room) ++to;
    const std::size_t count = starts[to] - starts[from];
    // Freed first, as assign would hold the old numbers and the new at once.
    if (count > sorted.capacity()) std::vector<std::uint64_t>().swap(sorted);
    sorted.assign(count, 0);
    next.assign(starts.begin() + static_cast<std::ptrdiff_t>(from),
                starts.begin() + static_cast<std::ptrdiff_t>(to));
    for (std::uint32_t i = 0; i < records.size(); ++i) {
      const Record &record = records[i];
      const std::size_t bucket = bucket_of(record);
      if (!record.has(Record::allows) || bucket < from || bucket >= to) {
        continue;
      }
      // The wider first, and of one range, the one without a trap first.
      const std::uint64_t within = (record.first & 0xffff) << 7 |
                                   std::uint64_t{record.length} << 1 |
                                   (record.has(Record::trapped) ? 1U : 0U);
      sorted[next[bucket - from]++ - starts[from]] = within << 32 | i;
    }
    for (std::size_t bucket = from; bucket < to; ++bucket) {
      const auto begin = sorted.begin() + (starts[bucket] - starts[from]);
      const auto end = sorted.begin() + (starts[bucket + 1] - starts[from]);
      std::sort(begin, end);
      auto into = order_.begin() + starts[bucket];
      for (auto at = begin; at != end; ++at) {
        const auto within = static_cast<std::uint32_t>(*at >> 32);
        *into++ = Ranged(static_cast<std::uint32_t>(bucket << 16 | within >> 7),
                         static_cast<int>(within >> 1 & 63),
                         static_cast<std::uint32_t>(*at));
      }
    }
  }
  ordered_ = true;
  return order_;
}

void add_file_text(RuleList *list, std::uint32_t source,
                   std::string_view text) {
  std::uint64_t number = 0;
  LongLine long_line(LineKind::rule);
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view whole = text.substr(start, end - start);
    Line line{whole, ++number, 0, whole,
              !whole.empty() && whole.back() == '\r'};
    if (whole.size() > kept_line_size) {
      long_line.clear();
      long_line.add(whole);
      long_line.finish();
      line.text = whole.substr(0, kept_line_size);
      line.cut = whole.size() - kept_line_size;
      line.reading = long_line.reading();
    }
    list->add_line(source, line);
    start = end + 1;
  }
}

}  // namespace netmask_check
