// What the library reads of a line too long to keep: a few bytes that read
// exactly as the whole line reads, made as the line streams past, so that a
// rule or address of any length is answered as allow_netmask answers it in
// bounded memory. A rule needs only the first 255 bytes of its network part
// and the length after its first slash as atoi reads it; an address, its
// parts up to the byte that ends them, with leading zeros that add nothing
// and digits beyond 32 bits left out.
#ifndef NETMASK_TOOLS_LONG_LINES_H
#define NETMASK_TOOLS_LONG_LINES_H

#include <string>
#include <string_view>

namespace netmask_check {

enum class LineKind { rule, address };

class LongLine {
 public:
  explicit LongLine(LineKind kind);

  void clear();
  void add(std::string_view bytes);
  // Ends the line; then reading() is the text that reads as the whole line
  // does. A rule line that is blank or a comment reads as "", which is one
  // too.
  void finish();
  std::string_view reading() const;

 private:
  enum class Step {
    network,
    length_blank,
    length_sign,
    length_zeros,
    length_digits,
    part_start,
    after_zero,
    part_zeros,
    part_digits,
    done
  };
  void add_to_rule(char byte);
  void add_to_address(char byte);
  void end_part();

  LineKind kind_;
  Step step_;
  std::string reading_;
  std::size_t network_bytes_ = 0;
  bool any_visible_ = false;  // a rule's first byte that is no white space
  bool comment_ = false;      // that byte is #
  bool blank_kept_ = false;
  bool zero_kept_ = false;
  int significant_ = 0;  // digits of the part or length past leading zeros
  int dots_ = 0;
  unsigned radix_ = 10;
};

}  // namespace netmask_check

#endif  // NETMASK_TOOLS_LONG_LINES_H
