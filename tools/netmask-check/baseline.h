// A baseline: the findings of an earlier --format=json report, which a run
// leaves out as known, so that a list can be adopted as it stands and only
// what is new is reported. A finding matches one of the baseline by its
// kind, its file's name and its rule's text (or, of no rule, its message),
// not by its line, which moves; what of the baseline no longer occurs is
// counted as gone.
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

 private:
  using Key = std::tuple<std::string, std::string, std::string>;
  std::map<Key, std::uint64_t> left_;
  std::uint64_t known_ = 0;
  std::string error_;
};

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_BASELINE_H
