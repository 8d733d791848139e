// netmask-check reads each rule with the library's own reader (rule.h), so
// that what it says a rule allows is what allow_netmask answers; what it
// warns of comes from the rule's layout, which the tests hold to the same
// reading.
#include "explain.h"

#include <string>
#include <string_view>

#include "foreign.h"
#include "layout.h"
#include "netmask/detail/diagnostics.h"
#include "netmask/detail/rule.h"
#include "text.h"

namespace netmask_check {
namespace {

using netmask::detail::dotted::Base;
using netmask::detail::rule::last_address;
using netmask::detail::rule::prefix_mask;
using netmask::detail::rule::RuleKind;
using netmask::detail::rule::RuleReading;

// The sink that the library's quote() writes through. It holds only a pointer, so the string must
// outlive it, and put() can be const while the string grows.
struct AppendTo {
  std::string *text;
  void put(const char *bytes, std::size_t count) const {
    text->append(bytes, count);
  }
};

// The library's line for TEXT, without its newline.
std::string library_line(const netmask::detail::diagnostics::LineForm &form,
                         const char *text) {
  std::string line = form.start;
  // The offset at which the quoted text begins, taken before quoting, so that the colon escaping
  // starts there and not in the form's own opening words.
  const std::size_t quote = line.size();
  AppendTo sink{&line};
  netmask::detail::diagnostics::quote(text, sink);
  escape_place_colons(&line, quote);
  line += form.end;
  // Drops the newline that form.end closes with; a form that ended otherwise would lose its last
  // character here.
  line.pop_back();
  return line;
}

// Starts from an explanation that allows nothing, with first and last at 0. The two allowing kinds
// fill in the range, and the two bad kinds leave it and add only the library's line.
Explanation explanation_of(const RuleReading &reading, const char *rule) {
  Explanation explained{false,          false, false, reading.network,
                        reading.length, 0,     0,     ""};
  switch (reading.kind) {
    case RuleKind::network:
      explained.allows = true;
      explained.first = reading.network & prefix_mask(reading.length);
      explained.last = last_address(explained.first, reading.length);
      break;
    case RuleKind::allows_all:
      explained.allows = true;
      explained.all_texts = true;
      // A keyword's network is 0; another's, what it would read as.
      if (netmask::detail::rule::find_keyword(rule) == nullptr) {
        // Needed only for a text that is no keyword: the flag is set when its network does not
        // read, or reads as something other than 0.
        const RuleLayout layout = lay_out(rule);
        explained.network_unread =
            !(layout.network_reads && layout.network == 0);
      }
      explained.network = 0;
      explained.length = 0;
      explained.last = UINT32_MAX;
      break;
    case RuleKind::bad_length:
      explained.library_line =
          library_line(netmask::detail::diagnostics::bad_length_line, rule);
      break;
    case RuleKind::bad_network: {
      // The line quotes the network part after its completion, not the whole rule as a bad length
      // does. The buffer may end with this block, since library_line() returns a string of its
      // own.
      netmask::detail::rule::NetworkBuffer completed;
      netmask::detail::rule::complete_network_part(
          reading.text, reading.network_end, &completed);
      explained.library_line = library_line(
          netmask::detail::diagnostics::bad_network_line, completed.text);
      break;
    }
  }
  return explained;
}

// Changes the ASCII letters A to Z alone, whatever the locale; other bytes pass through as they
// are.
std::string lower_case(std::string text) {
  for (char &c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The traps that one rule's text and reading show; the texts that they
// quote come from the reading's layout.
class Traps {
 public:
  // Apart from the view of the text, the arguments are kept by reference, so they must all outlive
  // the object. traps_of() builds it and calls all() in one expression.
  Traps(std::string_view text, const std::string &rule,
        const RuleReading &reading, const RuleLayout &layout,
        const Explanation &explained)
      : text_(text),
        rule_(rule),
        reading_(reading),
        layout_(layout),
        explained_(explained) {}

  // Runs the checks in a fixed order, which is the order of the traps returned, and stops early
  // where the later ones have nothing to work on. It appends to traps_, so a second call on one
  // object would add the same traps again.
  std::vector<Trap> all() {
    if (!explained_.allows) {
      add(Kind::fails_closed,
          quoted(text_) +
              " fails closed, allowing nothing; the library "
              "writes: " +
              explained_.library_line);
    }
    // rule_ is the text up to its first NUL, so a shorter size means that a NUL was cut at.
    if (rule_.size() < text_.size()) {
      add(Kind::nul_byte,
          "a NUL byte ends the rule for a host that reads it as a C string: "
          "only " +
              quoted(rule_) + " is read");
    }
    // An exact keyword has no network part or length, so it leaves before the checks on them.
    if (const netmask::detail::rule::Keyword *row =
            netmask::detail::rule::find_keyword(rule_.c_str())) {
      // A keyword that allows one host: the only one is 0.0.0.0.
      if (!netmask::detail::rule::is_plain_allows_all(row->name)) {
        add(Kind::none_keyword,
            quoted(row->name) + " allows the one address 0.0.0.0");
      }
      return traps_;
    }
    keyword_lookalike();
    add_foreign_notations(rule_, reading_, explained_.allows, &traps_);
    // The checks below use the length as read, in messages and masks, so a rule whose length does
    // not read stops here, with its lookalike and foreign notation traps already added.
    if (reading_.kind == RuleKind::bad_length) return traps_;
    if (!rule_.empty() && netmask::detail::rule::is_space(rule_[0])) {
      add(Kind::leading_blank,
          "the rule starts with white space, which the library does not skip");
    }
    network_size();
    length();
    // The remaining checks need a network that was read as one; a bad network, or a text that
    // allows everything, has had its size and length checked by now.
    if (reading_.kind != RuleKind::network) return traps_;
    parts();
    if (*reading_.network_end != '/' && written_parts() < 4 &&
        written_parts() > 0) {
      add(Kind::no_length, quoted(rule_) +
                               " has no length, so it names the one host " +
                               dotted(reading_.network) + ", not a network");
    }
    if (reading_.network == 0 && reading_.length == 32) {
      add(Kind::none_keyword, quoted(rule_) +
                                  " allows the one address 0.0.0.0, as "
                                  "`none' does");
    }
    if ((reading_.network & ~prefix_mask(reading_.length)) != 0) {
      const std::string slash_length = "/" + std::to_string(reading_.length);
      add(Kind::host_bits, "host bits are set: " + dotted(reading_.network) +
                               slash_length + " is " +
                               dotted(explained_.first) + slash_length);
    }
    return traps_;
  }

 private:
  // The parts of the network part as written, without its ".0" parts.
  int written_parts() const {
    int count = 0;
    while (count < layout_.part_count &&
           layout_.parts[count].begin < layout_.network_size) {
      ++count;
    }
    return count;
  }

  void add(Kind kind, std::string message) {
    traps_.push_back({kind, std::move(message)});
  }

  // A text that would be a keyword but for its case, white space or a
  // length.
  void keyword_lookalike() {
    const std::string bare = trimmed(rule_);
    const std::string meant = lower_case(bare);
    // The table ends with a row whose name is null.
    for (const netmask::detail::rule::Keyword *row =
             netmask::detail::rule::keywords;
         row->name != nullptr; ++row) {
      const std::string with_length = std::string(row->name) + "/";
      // A prefix test, so "None/8" matches whatever follows the slash; a shorter text compares as
      // unequal.
      if (meant.compare(0, with_length.size(), with_length) == 0) {
        add(Kind::keyword_lookalike,
            quoted(rule_) + " is not the keyword " + quoted(row->name) +
                ": a keyword is the whole text, and takes no length");
      }
      if (meant != row->name) continue;
      // An exact keyword never gets here, as all() has returned, so case, white space or both must
      // differ. " None " gets the first reason, " none " the second and "NONE" the third.
      const char *why =
          bare != rule_ && meant != bare
              ? "keywords are whole texts, in lower case and with no white "
                "space around them"
          : bare != rule_
              ? "keywords are whole texts, with no white space around them"
              : "keywords are whole texts in lower case";
      add(Kind::keyword_lookalike, quoted(rule_) + " is not the keyword " +
                                       quoted(row->name) + ": " + why);
    }
  }

  void network_size() {
    const std::size_t size = layout_.network_size;
    if (!layout_.completion_cut) return;
    // One byte of the buffer is for the terminator. A longer part is itself cut; a part that fits
    // can still leave too little room for its ".0" parts, which is the case below.
    if (size > netmask::detail::rule::network_buffer_size - 1) {
      add(Kind::network_cut, "the network part has " + std::to_string(size) +
                                 " characters: only its first 255 are read");
      return;
    }
    add(Kind::network_cut,
        "the network part has " + std::to_string(size) +
            " characters, too many for its .0 parts: it is completed as " +
            quoted(layout_.completed.text));
  }

  void length() {
    if (*reading_.network_end != '/' || layout_.length_digits == nullptr) {
      return;
    }
    const char *after_slash = reading_.network_end + 1;
    const char *digits = layout_.length_digits;
    const char *end = layout_.length_end;
    // Digits that do not follow the slash at once have white space or a sign before them. The size
    // test lets a lone "0" pass, so "/0" is fine while "/08" is told of.
    if (digits != after_slash || (end - digits > 1 && *digits == '0')) {
      add(Kind::length_form,
          "the length " +
              quoted(std::string(after_slash,
                                 static_cast<std::size_t>(end - after_slash))) +
              " has white space, a sign or leading zeros: it reads as " +
              std::to_string(reading_.length));
    }
    // A carriage return alone is a CR LF line's end, which the list's one
    // crlf finding tells of.
    if (*end != '\0' && std::string_view(end) != "\r") {
      add(Kind::text_after_length,
          "text after the length is ignored: " + quoted(std::string(end)));
    }
  }

  // Parts read as octal or hexadecimal, and white space that ends the
  // reading, from the parts the reading laid out.
  void parts() {
    const char *completed = layout_.completed.text;
    const char *parts_end = layout_.parts_end;
    // The reading must have stopped at white space inside what was written, not in the added ".0"
    // parts, for the message to speak of the rule's own text.
    if (parts_end != nullptr &&
        static_cast<std::size_t>(parts_end - completed) <
            layout_.network_size &&
        netmask::detail::rule::is_space(*parts_end)) {
      add(Kind::blank_ends_network,
          "white space ends the reading of the network: only " +
              quoted(std::string(completed, parts_end)) + " is read, as " +
              dotted(reading_.network));
    }
    for (int i = 0; i < layout_.part_count; ++i) {
      const PartPlace &place = layout_.parts[i];
      if (place.begin >= layout_.network_size) break;  // a ".0" part
      const std::string part(completed + place.begin, place.end - place.begin);
      // A single digit reads the same in either base, so a lone "0" is no trap. "010" is told of
      // as octal 8 and "0x10" as hexadecimal 16.
      if (place.base == Base::decimal || part.size() < 2) continue;
      const bool hexadecimal = place.base == Base::hexadecimal;
      add(hexadecimal ? Kind::hex_part : Kind::octal_part,
          "part " + quoted(part) + " is " +
              (hexadecimal ? "hexadecimal" : "octal") + ": it reads as " +
              std::to_string(place.value));
    }
  }

  std::string_view text_;
  const std::string &rule_;
  const RuleReading &reading_;
  const RuleLayout &layout_;
  const Explanation &explained_;
  std::vector<Trap> traps_;
};

}  // namespace

// TEXT up to its first NUL, terminated, as the reader takes it: on the
// stack for the short texts that rules are, so that a list of millions
// costs no allocation a rule.
class Terminated {
 public:
  explicit Terminated(std::string_view text) {
    const std::string_view read = as_read(text);
    // Strictly less, so that the terminator fits: 63 bytes stay on the stack and 64 go to long_.
    if (read.size() < sizeof buffer_) {
      read.copy(buffer_, read.size());
      // string_view::copy() writes no terminator of its own.
      buffer_[read.size()] = '\0';
      text_ = buffer_;
    } else {
      long_ = read;
      text_ = long_.c_str();
    }
  }
  const char *c_str() const { return text_; }

 private:
  char buffer_[64];
  std::string long_;
  // Points into this same object, at buffer_ or at long_'s bytes, so a memberwise copy would point
  // at the first object's text. It is built and used in place.
  const char *text_;
};

Explanation explain(std::string_view text) {
  // Named so that it outlives both calls below: the reading keeps pointers into its text, which
  // explanation_of() still follows.
  const Terminated rule(text);
  const RuleReading reading = netmask::detail::rule::read_rule(rule.c_str());
  return explanation_of(reading, rule.c_str());
}

// EXPLAINED must be what explain() gave for the same TEXT, as the messages mix its range and
// library line with a layout read afresh here.
std::vector<Trap> traps_of(std::string_view text,
                           const Explanation &explained) {
  const std::string rule(as_read(text));
  const RuleLayout layout = lay_out(rule.c_str());
  return Traps(text, rule, reading_of(layout), layout, explained).all();
}

bool is_plain_form(std::string_view text, const Explanation &explained) {
  if (!explained.allows || explained.all_texts) return false;
  // 0.0.0.0 alone is a host that no peer is, as none is.
  if (explained.first == 0 && explained.length == 32) return false;
  const bool with_length = text.find('/') != std::string_view::npos;
  if (!with_length && explained.length != 32) return false;
  if (explained.network != explained.first) return false;
  const DottedText form = with_length
                              ? DottedText(explained.first, explained.length)
                              : DottedText(explained.first);
  return text == form.view();
}

std::string address_line(std::string_view address) {
  const std::string text(as_read(address));
  return library_line(netmask::detail::diagnostics::bad_address_line,
                      text.c_str());
}

bool read_address(std::string_view text, std::uint32_t *value) {
  const std::string address(as_read(text));
  // Named in full, since the bare name would find this very function, which also takes a C string
  // through string_view, and call itself without end.
  return netmask::detail::rule::read_address(address.c_str(), value);
}

}  // namespace netmask_check
