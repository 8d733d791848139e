// A baseline: the findings of an earlier --format=json report, which a run
// leaves out as known, so that a list can be adopted as it stands and only
// what is new is reported. A finding matches one of the baseline by its
// kind, its file's name and its rule's text (or, of no rule, its message),
// not by its line, which moves; what of the baseline no longer occurs is
// counted as gone. Files' names are compared as paths, after their "./",
// "//" and "DIR/.." are taken out, never by the file system, so that a
// baseline holds in any checkout and however a file is named.
#ifndef NETMASK_TOOLS_BASELINE_H
#define NETMASK_TOOLS_BASELINE_H

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

namespace netmask_check {

class Baseline {
 public:
  // Reads the report at NAME; error() says why it can't.
  explicit Baseline(const std::string &name);

  const std::string &error() const { return error_; }

  // Whether a finding of KIND in the file FILE, of the rule TEXT (or of
  // no rule, with MESSAGE), is one of the baseline's; each of the
  // baseline's is taken once.
  bool take(const std::string &kind, const std::string &file,
            const std::string &text_or_message);

  std::uint64_t known() const { return known_; }
  std::uint64_t gone() const;

  // Whether it has a line too long to keep as netmask-check 2.0 knew one,
  // by its first 64 bytes, which no finding of now can match.
  bool written_by_2_0() const { return written_by_2_0_; }

  // What a finding of KIND is known by beside its kind and file: the text
  // of its rule, escaped as the report writes it (TEXT), or of no rule,
  // its MESSAGE. A line too long to keep is known by its message, which
  // says how long the line is and what it allows: its first 64 bytes may
  // stay as they were while what it lets in changes.
  static std::string key(const std::string &kind, const std::string *text,
                         const std::string &message);

 private:
  using Key = std::tuple<std::string, std::string, std::string>;
  std::map<Key, std::uint64_t> left_;
  std::uint64_t known_ = 0;
  bool written_by_2_0_ = false;
  std::string error_;
};

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_BASELINE_H
