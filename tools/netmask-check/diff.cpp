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

// Findings of NEW that OLD has not. They are told apart by 64-bit keys:
// of a finding of where a rule lies, made of the ranges of the two rules,
// and of any other, of its rule's text and message. Two findings whose
// keys collide would hide one of NEW's; the blocks are exact whatever
// hides. The keys of NEW's findings of where rules lie are sorted and
// merged with OLD's, where a lookup of each would wait on memory.
KnownFindings::KnownFindings(const RuleList &older,
                             const std::vector<Source> &sources) {
  const Coverage coverage = coverage_of(older, &keys_);
  older.forget_range_order();
  find(
      older, coverage, sources,
      [&](const Finding &finding, std::uint32_t rule) {
        if (!finding.names_another) {
          keys_.push_back(finding_key(finding, older, rule));
        }
      },
      false);
  std::sort(keys_.begin(), keys_.end());
}

void find_new(const KnownFindings &known_findings, const RuleList &newer,
              const std::vector<Source> &sources, const Found &found) {
  const std::vector<std::uint64_t> &known = known_findings.keys();
  std::vector<CoverageKey> keys;
  const Coverage coverage = coverage_of(newer, &keys);
  std::sort(
      keys.begin(), keys.end(),
      [](const CoverageKey &a, const CoverageKey &b) { return a.key < b.key; });
  std::vector<bool> old_had(newer.size(), false);
  auto at = known.begin();
  for (const CoverageKey &key : keys) {
    while (at != known.end() && *at < key.key) ++at;
    old_had[key.rule] = at != known.end() && *at == key.key;
  }
  std::vector<CoverageKey>().swap(keys);
  find(
      newer, coverage, sources,
      [&](const Finding &finding, std::uint32_t rule) {
        if (finding.names_another
                ? old_had[rule]
                : std::binary_search(known.begin(), known.end(),
                                     finding_key(finding, newer, rule))) {
          return;
        }
        Finding described = finding;
        describe(&described, newer, sources);
        found(described, rule);
      },
      false);
}

}  // namespace netmask_check
