// What a change from one list to another lets in and shuts out, and the
// findings that it brings.
#include "analysis.h"

#include <algorithm>

namespace netmask_check {

namespace {

DiffSide side_of(const RuleList &list, const Allowed &allowed) {
  DiffSide side;
  side.sources = list.sources;
  side.allows_everything = allowed.all_texts;
  const std::uint32_t all = list.first_all_texts;
  if (all != no_rule) side.all_texts_rule = {list.place(all), list.text(all)};
  return side;
}

}  // namespace

Diff diff_of(const RuleList &older, const Allowed &old_allows,
             const RuleList &newer, const Allowed &new_allows,
             const std::vector<Range> &added, const std::vector<Range> &removed,
             bool only_widening) {
  Diff diff;
  diff.older = side_of(older, old_allows);
  diff.newer = side_of(newer, new_allows);
  diff.added = count_blocks(added);
  diff.removed = count_blocks(removed);
  if (new_allows.all_texts != old_allows.all_texts) {
    diff.texts_that_are_no_address = new_allows.all_texts ? 1 : -1;
  }
  diff.same = diff.added.blocks == 0 && diff.removed.blocks == 0 &&
              diff.texts_that_are_no_address == 0;
  if (only_widening) {
    diff.only_widening = true;
    diff.removed = {};
    if (diff.texts_that_are_no_address < 0) diff.texts_that_are_no_address = 0;
  }
  return diff;
}

void each_diff_block(const Diff &diff, bool added, const RuleList &list,
                     const std::vector<Range> &ranges,
                     const EachDiffBlock &each) {
  if ((added ? diff.newer : diff.older).allows_everything) return;
  LettingIn letting_in(list);
  DiffBlock named{added, {}, {}, 0};  // its strings' room kept throughout
  each_block(ranges, [&](const Block &block) {
    const Letting letting = letting_in.of(block);
    named.block = block;
    named.rules = letting.count;
    named.by.resize(letting.rules.size());
    for (std::size_t i = 0; i < letting.rules.size(); ++i) {
      named.by[i].place = list.place(letting.rules[i]);
      list.assign_text(letting.rules[i], &named.by[i].text);
    }
    each(named);
  });
}

// Findings of NEW that OLD has not. Those of where a rule lies are told
// apart by their exact keys, made in order on both sides, so that NEW's
// are merged with OLD's as they are made, and none is held. Any other is
// told by a 64-bit hash of its rule's text and message; two that collide
// would hide one of NEW's, and the blocks are exact whatever hides.
KnownFindings::KnownFindings(const RuleList &older,
                             const std::vector<Source> &sources) {
  const Coverage coverage = coverage_of(
      older,
      [&](std::uint64_t key, std::uint32_t) { coverage_keys_.push_back(key); },
      Covers::counted);
  older.forget_range_order();
  find(
      older, coverage, sources,
      [&](const Finding &finding, std::uint32_t rule) {
        other_keys_.push_back(finding_key(finding, older, rule));
      },
      false);
  std::sort(other_keys_.begin(), other_keys_.end());
}

void find_new(const KnownFindings &known, const RuleList &newer,
              const std::vector<Source> &sources, const Found &found) {
  const Chunked<std::uint64_t> &old_coverage = known.coverage_keys();
  std::vector<bool> old_had(newer.size(), false);
  std::size_t at = 0;
  const Coverage coverage = coverage_of(
      newer,
      [&](std::uint64_t key, std::uint32_t rule) {
        while (at < old_coverage.size() && old_coverage[at] < key) ++at;
        // Each of the old list's findings is one of the new's at most: a
        // second of the same key is new.
        old_had[rule] = at < old_coverage.size() && old_coverage[at] == key;
        if (old_had[rule]) ++at;
      },
      Covers::kept);
  newer.forget_range_order();
  const std::vector<std::uint64_t> &old_others = known.other_keys();
  // The old findings that a new one has been told from, each once.
  std::vector<bool> taken(old_others.size(), false);
  const auto known_before = [&](std::uint64_t key) {
    auto same = std::lower_bound(old_others.begin(), old_others.end(), key);
    for (; same != old_others.end() && *same == key; ++same) {
      const auto index = static_cast<std::size_t>(same - old_others.begin());
      if (!taken[index]) {
        taken[index] = true;
        return true;
      }
    }
    return false;
  };
  find(
      newer, coverage, sources,
      [&](const Finding &finding, std::uint32_t rule) {
        if (finding.names_another
                ? old_had[rule]
                : known_before(finding_key(finding, newer, rule))) {
          return;
        }
        Finding described = finding;
        describe(&described, newer, sources);
        found(described, rule);
      },
      false);
}

}  // namespace netmask_check
