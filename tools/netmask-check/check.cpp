// netmask-check reads each rule with the library's own reader (rule.h),
// so that what it says a rule allows is what allow_netmask answers. The traps
// it warns about are its own reading of the text, on top of that.
#include "check.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <numeric>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "rule.h"

namespace netmask_check {
namespace {

using netmask_rule::RuleKind;
using netmask_rule::RuleReading;

// Gives the library's quote() a place to write to. It holds a bare pointer, so the string has to
// outlive the sink.
struct StringSink {
  std::string *text;
  void put(const char *bytes, std::size_t count) const {
    text->append(bytes, count);
  }
};

// Wraps the quoted text in the fixed start and end of one of the library's messages. Callers rely
// on the end closing with a newline: answer prints the line without adding one, and those that
// embed it cut off the last character.
std::string library_line(const netmask_diagnostics::LineForm &form,
                         const char *text) {
  std::string line = form.start;
  StringSink sink{&line};
  netmask_diagnostics::quote(text, sink);
  return line + form.end;
}

// LENGTH has to lie from 0 to 32. Length 24 shifts by 8 and gives 0xffffff00; length 0 is set
// apart because shifting a 32-bit value by 32 is undefined.
std::uint32_t prefix_mask(int length) {
  return length == 0 ? 0 : ~std::uint32_t{0} << (32 - length);
}

using netmask_rule::is_digit;
using netmask_rule::is_space;

// Changes ASCII letters alone and asks no locale, so that other bytes pass through as they are.
std::string lower_case(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text;
}

std::string trimmed(const std::string &text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && is_space(text[begin])) ++begin;
  while (end > begin && is_space(text[end - 1])) --end;
  // For a text of nothing but white space the two ends meet and the result is empty.
  return text.substr(begin, end - begin);
}

// A text that would be a keyword but for its case or white space.
void keyword_lookalike(const std::string &rule,
                       std::vector<std::string> *traps) {
  const std::string bare = trimmed(rule);
  const std::string meant = lower_case(bare);
  for (const netmask_rule::Keyword *row = netmask_rule::keywords;
       row->name != nullptr; ++row) {
    if (meant != row->name) continue;
    // traps_of has already returned for an exact keyword, so a match here differs in white space,
    // in case or in both. The last branch therefore can only mean the case.
    const char *why = bare != rule && meant != bare
                          ? "keywords are whole texts, in lower case and "
                            "with no white space around them"
                      : bare != rule
                          ? "keywords are whole texts, with no white space "
                            "around them"
                          : "keywords are whole texts in lower case";
    traps->push_back(quoted(rule) + " is not the keyword " + quoted(row->name) +
                     ": " + why);
  }
}

// Parts read as octal or hexadecimal, in the completed text up to the white
// space that ends its reading.
void network_traps(const std::string &completed, std::uint32_t network,
                   std::vector<std::string> *traps) {
  std::size_t read_end = 0;
  while (read_end < completed.size() && !is_space(completed[read_end])) {
    ++read_end;
  }
  const std::string read = completed.substr(0, read_end);
  if (read_end < completed.size()) {
    traps->push_back("white space ends the reading of the network: only " +
                     quoted(read) + " is read, as " + dotted(network));
  }
  // The bound is inclusive so that an empty part after a last dot is visited too; after the last
  // part start becomes size + 1, which ends the loop.
  std::size_t start = 0;
  while (start <= read.size()) {
    std::size_t end = read.find('.', start);
    if (end == std::string::npos) end = read.size();
    const std::string part = read.substr(start, end - start);
    // Base 0 makes strtoul take 0x as hexadecimal and a leading 0 as octal, so part 010 gives 8
    // and 0x10 gives 16. The size tests below keep a plain 0 from being called octal.
    const unsigned long value = std::strtoul(part.c_str(), nullptr, 0);
    if (part.size() > 1 && part[0] == '0' &&
        (part[1] == 'x' || part[1] == 'X')) {
      traps->push_back("part " + quoted(part) +
                       " is hexadecimal: it reads as " + std::to_string(value));
    } else if (part.size() > 1 && part[0] == '0') {
      traps->push_back("part " + quoted(part) + " is octal: it reads as " +
                       std::to_string(value));
    }
    start = end + 1;
  }
}

void length_traps(const char *length, int value,
                  std::vector<std::string> *traps) {
  const char *digits = length;
  while (is_space(*digits)) ++digits;
  if (*digits == '+' || *digits == '-') ++digits;
  const char *end = digits;
  while (is_digit(*end)) ++end;
  // DIGITS has moved past LENGTH if there was white space or a sign, so one comparison covers
  // both. A zero in front counts only when more digits follow: 08 is warned about, a lone 0 is
  // not.
  if (digits != length || (end - digits > 1 && *digits == '0')) {
    traps->push_back(
        "the length " +
        quoted(std::string(length, static_cast<std::size_t>(end - length))) +
        " has white space, a sign or leading zeros: it reads as " +
        std::to_string(value));
  }
  if (*end != '\0') {
    traps->push_back("text after the length is ignored: " + quoted(end));
  }
}

// Collects the warnings from general to specific: the early returns drop the kinds of rule for
// which the later tests would say nothing useful. COMPLETED is the network part after
// complete_network_part has filled it up, so it may differ from what the rule spells out.
std::vector<std::string> traps_of(const std::string &rule,
                                  const RuleReading &reading,
                                  const char *completed) {
  std::vector<std::string> traps;
  if (netmask_rule::find_keyword(rule.c_str()) != nullptr) return traps;
  keyword_lookalike(rule, &traps);
  // The length alone makes such a rule fail, so remarks on its network would not explain the
  // answer.
  if (reading.kind == RuleKind::bad_length) return traps;

  if (!rule.empty() && is_space(rule[0])) {
    traps.push_back(
        "the rule starts with white space, which the library "
        "does not skip");
  }
  const auto network_size =
      static_cast<std::size_t>(reading.network_end - reading.text);
  const auto dots = static_cast<std::size_t>(
      std::count(reading.text, reading.network_end, '.'));
  // The 255 in the message is written out by hand and has to be kept in step with
  // network_buffer_size.
  if (network_size > netmask_rule::network_buffer_size - 1) {
    traps.push_back("the network part has " + std::to_string(network_size) +
                    " characters: only its first 255 are read");
  } else if (dots < 3 && network_size + 2 * (3 - dots) >
                             netmask_rule::network_buffer_size - 1) {
    // Each missing part takes two characters, a dot and a zero: with one dot in the rule, 2 * (3 -
    // 1) = 4 more have to fit. Testing dots < 3 first also keeps the unsigned subtraction from
    // wrapping.
    traps.push_back("the network part has " + std::to_string(network_size) +
                    " characters, too many for its .0 parts: it is completed "
                    "as " +
                    quoted(completed));
  }
  if (*reading.network_end == '/') {
    length_traps(reading.network_end + 1, reading.length, &traps);
  }
  if (reading.kind == RuleKind::allows_all) {
    std::uint32_t network = 0;
    if (!netmask_rule::read_address(completed, &network) || network != 0) {
      traps.push_back("length 0 allows every address: the network " +
                      quoted(rule.substr(0, network_size)) + " is never read");
    }
  }
  // A rule that failed on its network stops here, since the tests below need an address that was
  // really read.
  if (reading.kind != RuleKind::network) return traps;
  network_traps(completed, reading.network, &traps);
  if (*reading.network_end != '/' && dots < 3) {
    traps.push_back(quoted(rule) +
                    " has no length, so it names the one "
                    "host " +
                    dotted(reading.network) + ", not a network");
  }
  if ((reading.network & ~prefix_mask(reading.length)) != 0) {
    const std::uint32_t network = reading.network & prefix_mask(reading.length);
    traps.push_back("host bits are set: " + dotted(reading.network) + "/" +
                    std::to_string(reading.length) + " is " + dotted(network) +
                    "/" + std::to_string(reading.length));
  }
  return traps;
}

// A file's name as editors read it, but with the library's escapes for the
// bytes that could break a line.
std::string escaped(const std::string &text) {
  const std::string quoted_text = quoted(text);
  // Cuts off the one quote mark that quoted puts at each end, so the result has at least those two
  // characters to lose.
  return quoted_text.substr(1, quoted_text.size() - 2);
}

// A text as a JSON string: quoted as the library quotes it, so that it is
// printable ASCII, then with JSON's own escapes.
std::string json_plain(const std::string &text);

// Two layers of escapes follow each other. A NUL byte first becomes the four characters \x00 and
// then \\x00 in the JSON, so that a JSON parser hands back the readable \x00 and not the raw byte.
std::string json_string(const std::string &text) {
  return json_plain(escaped(text));
}

// A text of the tool's own, printable ASCII already, as a JSON string.
std::string json_plain(const std::string &text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') json += '\\';
    json += c;
  }
  return json + "\"";
}

// The texts go through json_plain, not json_string: warnings already hold their quoted parts with
// the library's escapes, and a second round would escape those again.
std::string json_strings(const std::vector<std::string> &texts) {
  std::string json = "[";
  for (const std::string &text : texts) {
    // A size over 1 means that something follows the opening bracket, so a comma is due.
    if (json.size() > 1) json += ",";
    json += json_plain(text);
  }
  return json + "]";
}

// Digits and dots need no escaping, so the quotes are put on directly.
std::string json_address(std::uint32_t address) {
  return "\"" + dotted(address) + "\"";
}

std::string place(const Rule &rule) {
  return escaped(rule.file) + ":" + std::to_string(rule.line);
}

std::string where(const Rule &rule) {
  return place(rule) + ": ";
}

std::string range_of(const Explanation &explained) {
  // Both ends belong to the range, hence the + 1. The sum is done in 64 bits because the whole
  // space, 0 to 4294967295, has 4294967296 addresses, which would wrap to 0 in 32.
  const std::uint64_t count =
      std::uint64_t{explained.last} - explained.first + 1;
  return dotted(explained.network) + "/" + std::to_string(explained.length) +
         ": " + dotted(explained.first) + " to " + dotted(explained.last) +
         " (" + std::to_string(count) +
         (count == 1 ? " address)" : " addresses)");
}

// What the check keeps of each rule while it reads a list: a few bytes, so
// that a list of a million rules fits in little memory.
struct Range {
  std::uint32_t first;
  std::uint32_t last;
  bool allows;  // false when the rule fails closed
};

Range range_of_rule(const Explanation &explained) {
  return {explained.first, explained.last,
          explained.kind == Explanation::allows_range};
}

// A host reads each rule as a C string, so a NUL byte ends it there.
Explanation explain_as_read(const Rule &rule) {
  // Without a NUL byte find gives npos, and substr then keeps the whole text.
  return explain(rule.text.substr(0, rule.text.find('\0')));
}

// The rules of LISTS that fail closed, in order.
std::vector<const Rule *> failing_rules(
    std::initializer_list<const std::vector<Rule> *> lists) {
  // The pointers lead into the callers' vectors, which have to stay alive and unchanged while the
  // result is in use.
  std::vector<const Rule *> failing;
  for (const std::vector<Rule> *list : lists) {
    for (const Rule &rule : *list) {
      if (explain_as_read(rule).kind == Explanation::fails_closed) {
        failing.push_back(&rule);
      }
    }
  }
  return failing;
}

bool range_allows(const Range &range, const std::string &address) {
  if (!range.allows) return false;
  // Length 0, the one range of every address, reads no address.
  if (range.first == 0 && range.last == UINT32_MAX) return true;
  std::uint32_t value = 0;
  return netmask_rule::read_address(address.c_str(), &value) &&
         range.first <= value && value <= range.last;
}

// RULES[i] read as RANGES[i].
void answer(const std::string &list, const std::vector<Rule> &rules,
            const std::vector<Range> &ranges, const std::string &address,
            Format format, std::string *report) {
  // Indexes are gathered in list order, so the front one is the first rule that allows the
  // address.
  std::vector<std::size_t> allowed_by;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    if (range_allows(ranges[i], address)) allowed_by.push_back(i);
  }
  std::uint32_t value = 0;
  const bool is_address = netmask_rule::read_address(address.c_str(), &value);
  // The mask is read first, so only a rule that reads gets to the address.
  const bool any_rule_reads =
      std::any_of(ranges.begin(), ranges.end(),
                  [](const Range &range) { return range.allows; });
  const std::string library_writes =
      is_address || !any_rule_reads
          ? ""
          : library_line(netmask_diagnostics::bad_address_line,
                         address.c_str());
  if (format == Format::json) {
    std::string lines;
    for (const std::size_t i : allowed_by) {
      lines += (lines.empty() ? "" : ",") + std::to_string(rules[i].line);
    }
    *report += "{\"type\":\"address\",\"list\":" + json_string(list) +
               ",\"text\":" + json_string(address) +
               ",\"reads_as\":" + (is_address ? json_address(value) : "null") +
               ",\"allowed\":" + (allowed_by.empty() ? "false" : "true") +
               ",\"allowed_by\":[" + lines + "],\"library_writes\":" +
               (library_writes.empty() ? "null"
                                       : json_string(library_writes.substr(
                                             0, library_writes.size() - 1))) +
               "}\n";
    return;
  }
  *report += "address " + quoted(address);
  // A text that is no canonical quad says what it reads as.
  if (is_address && dotted(value) != address) {
    *report += " (read as " + dotted(value) + ")";
  }
  // This case comes before the question whether the text is an address at all, because a rule of
  // length 0 allows even a text that is none.
  if (!allowed_by.empty()) {
    for (const std::size_t i : allowed_by) {
      *report += i == allowed_by.front() ? ": allowed first by " : ", and by ";
      *report += place(rules[i]) + " " + quoted(rules[i].text);
    }
    *report += "\n";
  } else if (is_address) {
    *report += ": denied, no rule allows it\n";
  } else if (!any_rule_reads) {
    *report +=
        ": denied, as no rule reads; the library writes each rule's "
        "own line, and none for the address\n";
  } else {
    *report += ": denied, as no address; the library writes: " + library_writes;
  }
}

// The largest std::size_t, which can be no index into a list of rules.
constexpr std::size_t no_cover = static_cast<std::size_t>(-1);

// For each rule, the rule of the list that its range lies within, or
// no_cover. Ranges are CIDR blocks, so any two are nested or disjoint: in
// order of their first address, widest first, each block lies within the
// widest block before it that reaches as far, or starts a region of its
// own. Of two with the same range, the later lies within the earlier. An
// allow list answers the same whatever its order, so earlier and later
// rules cover alike.
std::vector<std::size_t> covering_rules(const std::vector<Range> &explained) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < explained.size(); ++i) {
    // Rules that fail closed are left out, so they neither cover another rule nor count as
    // covered.
    if (explained[i].allows) order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Range &x = explained[a];
    const Range &y = explained[b];
    if (x.first != y.first) return x.first < y.first;
    if (x.last != y.last) return x.last > y.last;
    // Breaking ties by index makes the order definite and puts the earlier of two equal ranges
    // first, where it becomes the cover of the other.
    return a < b;
  });
  std::vector<std::size_t> covered_by(explained.size(), no_cover);
  std::size_t cover = no_cover;
  for (const std::size_t i : order) {
    if (cover != no_cover && explained[i].last <= explained[cover].last) {
      covered_by[i] = cover;
    } else {
      // The cover changes only here, so a covered rule points to the outermost block around it and
      // never to another covered rule.
      cover = i;
    }
  }
  return covered_by;
}

// Addresses from first to last, in 64 bits so that the end of the whole
// space needs no special case.
struct Interval {
  std::uint64_t first;
  std::uint64_t last;
};

// Result i belongs to rule i, with failing rules kept in place; check and answer depend on the two
// sharing their indexes.
std::vector<Range> ranges_of(const std::vector<Rule> &rules) {
  std::vector<Range> ranges(rules.size());
  std::transform(
      rules.begin(), rules.end(), ranges.begin(),
      [](const Rule &rule) { return range_of_rule(explain_as_read(rule)); });
  return ranges;
}

// The addresses that RULES allow, as sorted intervals that neither overlap
// nor touch.
std::vector<Interval> allowed_intervals(const std::vector<Rule> &rules) {
  std::vector<Interval> intervals;
  for (const Range &range : ranges_of(rules)) {
    if (range.allows) intervals.push_back({range.first, range.last});
  }
  std::sort(
      intervals.begin(), intervals.end(),
      [](const Interval &a, const Interval &b) { return a.first < b.first; });
  std::vector<Interval> merged;
  for (const Interval &interval : intervals) {
    // The + 1 joins neighbours as well: 0 to 255 and 256 to 511 become 0 to 511. In 64 bits it
    // cannot wrap, even when the last address is 4294967295.
    if (!merged.empty() && interval.first <= merged.back().last + 1) {
      merged.back().last = std::max(merged.back().last, interval.last);
    } else {
      merged.push_back(interval);
    }
  }
  return merged;
}

// The addresses of A that are not in B, both as allowed_intervals gives.
std::vector<Interval> difference(const std::vector<Interval> &a,
                                 const std::vector<Interval> &b) {
  std::vector<Interval> left;
  // J only moves forward: A is sorted, so an interval of B that ends before this part of A ends
  // before all later ones too. That keeps the walk over both lists short.
  std::size_t j = 0;
  for (Interval rest : a) {
    while (j < b.size() && b[j].last < rest.first) ++j;
    // K runs ahead on its own, because an interval of B may reach into the next one of A and so
    // must not be skipped for good. From 0 to 100, taking away 10 to 20 and 90 to 200 leaves 0 to
    // 9 and then 21 to 89; rest then starts at 201, past its end, and nothing more is added.
    for (std::size_t k = j; k < b.size() && b[k].first <= rest.last; ++k) {
      if (b[k].first > rest.first) left.push_back({rest.first, b[k].first - 1});
      rest.first = b[k].last + 1;
      if (rest.first > rest.last) break;
    }
    // What lies behind the last cut, or the whole interval if nothing of B met it.
    if (rest.first <= rest.last) left.push_back(rest);
  }
  return left;
}

// Each interval as the fewest CIDR blocks: from its start, the widest block
// that starts there and ends within it.
std::vector<Block> blocks_of(const std::vector<Interval> &intervals) {
  std::vector<Block> blocks;
  for (const Interval &interval : intervals) {
    for (std::uint64_t first = interval.first; first <= interval.last;) {
      int length = 32;
      while (length > 0) {
        // This is the size of the block one step wider than LENGTH, hence 33 and not 32. The
        // widening goes on while that block would start on a multiple of its size and end inside
        // the interval. Addresses 1 to 4 give 1/32, as 1 is odd, then 2/31, as 2 is no multiple of
        // 4, and last 4/32, as 5 lies outside.
        const std::uint64_t size = std::uint64_t{1} << (33 - length);
        if (first % size != 0 || first + size - 1 > interval.last) break;
        --length;
      }
      blocks.push_back({static_cast<std::uint32_t>(first), length});
      // FIRST has to be 64 bits wide: behind the block that ends the address space it becomes
      // 4294967296 and stops the loop, where 32 bits would wrap to 0 and begin again.
      first += std::uint64_t{1} << (32 - length);
    }
  }
  return blocks;
}

// Length 0 gives 4294967296, one more than 32 bits can hold.
std::uint64_t size_of(const Block &block) {
  return std::uint64_t{1} << (32 - block.length);
}

std::string block_text(const Block &block) {
  const std::uint64_t count = size_of(block);
  return dotted(block.network) + "/" + std::to_string(block.length) + " (" +
         std::to_string(count) + (count == 1 ? " address)" : " addresses)");
}

// "N blocks, M addresses", and a line for each block after PREFIX.
void write_blocks(const std::string &heading, const std::string &prefix,
                  const std::vector<Block> &blocks, const Output &out) {
  // The type of the start value is the type std::accumulate adds up in; a plain 0 would make that
  // int, too small for large lists.
  const std::uint64_t addresses =
      std::accumulate(blocks.begin(), blocks.end(), std::uint64_t{0},
                      [](std::uint64_t sum, const Block &block) {
                        return sum + size_of(block);
                      });
  // The heading is written even when there are no blocks, so an empty result still shows as 0
  // blocks, 0 addresses.
  out(heading + std::to_string(blocks.size()) +
      (blocks.size() == 1 ? " block, " : " blocks, ") +
      std::to_string(addresses) +
      (addresses == 1 ? " address\n" : " addresses\n"));
  for (const Block &block : blocks) out(prefix + block_text(block) + "\n");
}

}  // namespace

std::vector<Block> allowed_blocks(const std::vector<Rule> &rules) {
  return blocks_of(allowed_intervals(rules));
}

std::vector<Block> added_blocks(const std::vector<Rule> &older,
                                const std::vector<Rule> &newer) {
  return blocks_of(
      difference(allowed_intervals(newer), allowed_intervals(older)));
}

namespace {

std::string json_blocks(const std::vector<Block> &blocks) {
  std::string json = "[";
  std::uint64_t addresses = 0;
  for (const Block &block : blocks) {
    if (json.size() > 1) json += ",";
    json += "{\"network\":" + json_address(block.network) +
            ",\"length\":" + std::to_string(block.length) +
            ",\"addresses\":" + std::to_string(size_of(block)) + "}";
    addresses += size_of(block);
  }
  // The total is known only after the loop but is written before the array, so the object is put
  // together here; the brackets that close the array and the object come last.
  return "{\"addresses\":" + std::to_string(addresses) + ",\"blocks\":" + json +
         "]}";
}

}  // namespace

// Text output takes one line for the totals and one for each block, while JSON puts everything in
// a single object on one line.
void summarize(const std::string &list, const std::vector<Rule> &rules,
               const Output &out, Format format) {
  const std::vector<Block> blocks = allowed_blocks(rules);
  if (format == Format::json) {
    out("{\"type\":\"summary\",\"list\":" + json_string(list) +
        ",\"allows\":" + json_blocks(blocks) + "}\n");
    return;
  }
  const std::string name = escaped(list);
  write_blocks(name + ": summary: the list allows ",
               name + ": summary: ", blocks, out);
}

// Returns 0 when both lists allow the same addresses and 1 when they do not. Rules that fail
// closed are reported from both lists, the older one's first, but leave the status alone: they
// allow nothing, so they add no addresses to either side.
int diff(const std::string &older_name, const std::vector<Rule> &older,
         const std::string &newer_name, const std::vector<Rule> &newer,
         const Output &out, Format format) {
  const std::vector<Interval> old_allows = allowed_intervals(older);
  const std::vector<Interval> new_allows = allowed_intervals(newer);
  // The same two sets are subtracted both ways round, so an address can turn up as added or as
  // removed but not as both.
  const std::vector<Block> added =
      blocks_of(difference(new_allows, old_allows));
  const std::vector<Block> removed =
      blocks_of(difference(old_allows, new_allows));
  const int status = added.empty() && removed.empty() ? 0 : 1;
  if (format == Format::json) {
    std::string failing;
    for (const Rule *rule : failing_rules({&older, &newer})) {
      failing += std::string(failing.empty() ? "" : ",") +
                 "{\"list\":" + json_string(rule->file) +
                 ",\"line\":" + std::to_string(rule->line) +
                 ",\"text\":" + json_string(rule->text) + "}";
    }
    out("{\"type\":\"diff\",\"old\":" + json_string(older_name) +
        ",\"new\":" + json_string(newer_name) + ",\"same\":" +
        (status == 0 ? "true" : "false") + ",\"added\":" + json_blocks(added) +
        ",\"removed\":" + json_blocks(removed) + ",\"failing\":[" + failing +
        "]}\n");
    return status;
  }
  for (const Rule *rule : failing_rules({&older, &newer})) {
    out(where(*rule) + "error: " + quoted(rule->text) +
        " fails closed, allowing nothing\n");
  }
  const std::string old_text = escaped(older_name);
  const std::string new_text = escaped(newer_name);
  write_blocks("diff: " + new_text + " allows and " + old_text + " does not: ",
               "diff: + ", added, out);
  write_blocks("diff: " + old_text + " allows and " + new_text + " does not: ",
               "diff: - ", removed, out);
  return status;
}

// A NUL byte ends a text for the library's quoting, so the pieces between
// them are quoted one by one.
std::string quoted(const std::string &text) {
  std::string quoted_text = "`";
  StringSink sink{&quoted_text};
  for (std::size_t start = 0;;) {
    const std::size_t nul = text.find('\0', start);
    // At the last piece nul is npos, and the huge count it gives makes substr stop at the end of
    // the text. A text of a, NUL, b comes out as `a\x00b'; one that ends in a NUL gives an empty
    // last piece, which is still a valid substr.
    netmask_diagnostics::quote(text.substr(start, nul - start).c_str(), sink);
    if (nul == std::string::npos) break;
    quoted_text += "\\x00";
    start = nul + 1;
  }
  return quoted_text + "'";
}

// The highest byte comes first, so 0x0a000001 gives 10.0.0.1. The shifts bind tighter than the
// masks, so each mask applies to the shifted value.
std::string dotted(std::uint32_t address) {
  return std::to_string(address >> 24) + "." +
         std::to_string(address >> 16 & 0xff) + "." +
         std::to_string(address >> 8 & 0xff) + "." +
         std::to_string(address & 0xff);
}

// Turns one rule into its range or its error line, plus its traps. The network part is completed
// before anything else is built, because both traps_of and the line for a bad network need the
// buffer filled.
Explanation explain(const std::string &rule) {
  const RuleReading reading = netmask_rule::read_rule(rule.c_str());
  netmask_rule::NetworkBuffer buffer;
  netmask_rule::complete_network_part(reading.text, reading.network_end,
                                      &buffer);
  // Starts out as a failing rule with an empty range and line; the switch then fills in what its
  // kind calls for. Traps are gathered for every kind, so a failing rule can carry warnings too.
  Explanation explained{Explanation::fails_closed,
                        reading.network,
                        reading.length,
                        0,
                        0,
                        "",
                        traps_of(rule, reading, buffer.text)};
  switch (reading.kind) {
    case RuleKind::network:
    case RuleKind::allows_all: {
      const int length = reading.kind == RuleKind::network ? reading.length : 0;
      explained.kind = Explanation::allows_range;
      explained.length = length;
      // Length 0 reads no network.
      if (length == 0) explained.network = 0;
      explained.first = reading.network & prefix_mask(length);
      explained.last = explained.first | ~prefix_mask(length);
      break;
    }
    case RuleKind::bad_length:
      // This line quotes the whole rule, while the one for a bad network below quotes the
      // completed network part alone.
      explained.line =
          library_line(netmask_diagnostics::bad_length_line, rule.c_str());
      break;
    case RuleKind::bad_network:
      explained.line =
          library_line(netmask_diagnostics::bad_network_line, buffer.text);
      break;
  }
  return explained;
}

// Uses the same test as the address report, so the two cannot disagree about a rule.
bool allows(const Explanation &explained, const std::string &address) {
  return range_allows(range_of_rule(explained), address);
}

std::vector<Rule> rules_of(const std::string &file, const std::string &text) {
  std::vector<Rule> rules;
  std::size_t start = 0;
  // Every line is counted, also blank ones and comments, so the number matches what an editor
  // shows. A newline at the very end starts no further line, as start then equals the size.
  for (int line = 1; start < text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string rule = text.substr(start, end - start);
    const std::string content = trimmed(rule);
    // The trimmed copy serves only to spot blank lines and comments. The rule itself is stored
    // untrimmed, so that traps_of can still see white space around it. A # further along does not
    // start a comment: it stays part of the rule.
    if (!content.empty() && content[0] != '#') {
      rules.push_back({file, line, rule});
    }
    start = end + 1;
  }
  return rules;
}

namespace {

// One rule's finding as the text report's lines or a JSON object.
std::string rule_report(const std::string &list, const Rule &rule,
                        const Explanation &explained,
                        const std::vector<std::string> &warnings,
                        const Rule *cover, Format format) {
  if (format == Format::json) {
    std::string json = "{\"type\":\"rule\",\"list\":" + json_string(list) +
                       ",\"line\":" + std::to_string(rule.line) +
                       ",\"text\":" + json_string(rule.text);
    if (explained.kind == Explanation::fails_closed) {
      const std::string &line = explained.line;
      // The library's line is quoted already, so json_plain is enough; its closing newline is cut
      // off first.
      json += ",\"allows\":false,\"error\":" +
              json_plain(line.substr(0, line.size() - 1));
    } else {
      json +=
          ",\"allows\":true,\"network\":" + json_address(explained.network) +
          ",\"length\":" + std::to_string(explained.length) +
          ",\"first\":" + json_address(explained.first) +
          ",\"last\":" + json_address(explained.last) + ",\"addresses\":" +
          std::to_string(std::uint64_t{explained.last} - explained.first + 1);
    }
    // A line number is enough to name the cover, since check looks for covers within the one list
    // it was given.
    return json + ",\"covered_by\":" +
           (cover != nullptr ? std::to_string(cover->line) : "null") +
           ",\"warnings\":" + json_strings(warnings) + "}\n";
  }
  std::string report;
  if (explained.kind == Explanation::fails_closed) {
    const std::string &line = explained.line;
    report += where(rule) + "error: " + quoted(rule.text) +
              " fails closed, allowing nothing; the library writes: " +
              line.substr(0, line.size() - 1) + "\n";
  } else {
    report += where(rule) + quoted(rule.text) + " allows " +
              range_of(explained) + "\n";
  }
  for (const std::string &warning : warnings) {
    report += where(rule) + "warning: " + warning + "\n";
  }
  return report;
}

// What a list as a whole warns of, as text lines or a JSON object.
std::string list_report(const std::string &list, std::size_t rules,
                        const std::vector<std::string> &warnings,
                        Format format) {
  if (format == Format::json) {
    // JSON gets this object for every list, with an empty array if there is nothing to warn of;
    // the text form returns an empty string then, which check does not pass on.
    return "{\"type\":\"list\",\"list\":" + json_string(list) +
           ",\"rules\":" + std::to_string(rules) +
           ",\"warnings\":" + json_strings(warnings) + "}\n";
  }
  std::string report;
  for (const std::string &warning : warnings) {
    report += escaped(list) + ": warning: " + warning + "\n";
  }
  return report;
}

}  // namespace

// Reports on the list, then on each rule in order, then on the addresses. The status is 0 with
// nothing to say, 1 with warnings and 2 as soon as one rule fails closed; the answers for the
// addresses do not affect it.
int check(const std::string &list, const std::vector<Rule> &rules,
          const std::vector<std::string> &addresses, const Output &out,
          Format format) {
  const std::vector<Range> ranges = ranges_of(rules);
  // Covers need the ranges of the whole list, because a later rule can cover an earlier one, so
  // they are worked out before the first rule is reported.
  const std::vector<std::size_t> covered_by = covering_rules(ranges);

  std::vector<std::string> list_warnings;
  if (rules.empty()) {
    list_warnings.emplace_back("no rules: the list allows nothing");
  }
  const auto crlf =
      std::count_if(rules.begin(), rules.end(), [](const Rule &rule) {
        // rules_of splits at the newline alone, so the carriage return of a CRLF line end is still
        // the last byte of the text.
        return !rule.text.empty() && rule.text.back() == '\r';
      });
  if (crlf > 0) {
    list_warnings.push_back(
        std::to_string(crlf) + " of " + std::to_string(rules.size()) +
        " rules end in a carriage return (CRLF line ends): a host that "
        "strips only the newline passes it on as part of the rule");
  }
  int status = list_warnings.empty() ? 0 : 1;
  const std::string list_lines =
      list_report(list, rules.size(), list_warnings, format);
  if (!list_lines.empty()) out(list_lines);

  // Each rule is explained again as it is reported, so that only the
  // ranges are held for the whole list.
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const Rule &rule = rules[i];
    const Explanation explained = explain_as_read(rule);
    std::vector<std::string> warnings;
    const std::size_t nul = rule.text.find('\0');
    // explain_as_read has already cut the rule at this byte, so none of its traps can mention what
    // follows; the warning has to come from the full text.
    if (nul != std::string::npos) {
      warnings.push_back(
          "a NUL byte ends the rule for a host that reads it as a C "
          "string: only " +
          quoted(rule.text.substr(0, nul)) + " is read");
    }
    warnings.insert(warnings.end(), explained.traps.begin(),
                    explained.traps.end());
    const Rule *cover =
        covered_by[i] != no_cover ? &rules[covered_by[i]] : nullptr;
    if (cover != nullptr) {
      warnings.push_back("covered by " + where(*cover) + quoted(cover->text) +
                         ": this rule never changes an answer");
    }
    if (explained.kind == Explanation::fails_closed) {
      status = 2;
    } else if (!warnings.empty() && status == 0) {
      // Raises the status from 0 only, so a warning on a later rule cannot hide an earlier
      // failure.
      status = 1;
    }
    out(rule_report(list, rule, explained, warnings, cover, format));
  }
  for (const std::string &address : addresses) {
    std::string report;
    // The ranges worked out at the start are used again here, so no rule is read anew for each
    // address.
    answer(list, rules, ranges, address, format, &report);
    out(report);
  }
  return status;
}

// Collects the output in one string, appended to whatever REPORT already holds.
int check(const std::string &list, const std::vector<Rule> &rules,
          const std::vector<std::string> &addresses, std::string *report) {
  return check(list, rules, addresses,
               [report](const std::string &text) { *report += text; });
}

}  // namespace netmask_check
