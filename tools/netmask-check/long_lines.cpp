#include "long_lines.h"

#include "netmask/detail/dotted.h"
#include "netmask/detail/rule.h"

namespace netmask_check {
namespace {

using netmask::detail::dotted::is_digit;
using netmask::detail::dotted::is_space;

// Three significant digits make a length above 32, and 17 a part beyond 32
// bits in any base: more tell the reading nothing.
constexpr int length_digits_read = 3;
constexpr int part_digits_read = 17;

}  // namespace

LongLine::LongLine(LineKind kind)
    : kind_(kind),
      step_(kind == LineKind::rule ? Step::network : Step::part_start) {}

void LongLine::clear() {
  *this = LongLine(kind_);
}

void LongLine::add(std::string_view bytes) {
  for (const char byte : bytes) {
    if (step_ == Step::done) return;
    if (kind_ == LineKind::rule) {
      add_to_rule(byte);
    } else {
      add_to_address(byte);
    }
  }
}

void LongLine::finish() {
  if (step_ == Step::part_zeros || step_ == Step::part_digits) end_part();
  step_ = Step::done;
}

std::string_view LongLine::reading() const {
  if (kind_ == LineKind::rule && (!any_visible_ || comment_)) return {};
  return reading_;
}

void LongLine::add_to_rule(char byte) {
  if (!any_visible_ && !is_space(byte)) {
    any_visible_ = true;
    comment_ = byte == '#';
  }
  // A NUL byte ends the text that a host passes; a comment is never read.
  if (comment_ || byte == '\0') {
    reading_ += byte;
    step_ = Step::done;
    return;
  }
  switch (step_) {
    case Step::network:
      if (byte == '/') {
        reading_ += byte;
        step_ = Step::length_blank;
      } else if (network_bytes_++ <
                 netmask::detail::rule::network_buffer_size - 1) {
        // The working buffer holds the first 255 bytes; no more are read.
        reading_ += byte;
      }
      return;
    case Step::length_blank:
      if (is_space(byte)) {
        if (!blank_kept_) reading_ += ' ';
        blank_kept_ = true;
        return;
      }
      // The first byte after the white space may be a sign.
      [[fallthrough]];
    case Step::length_sign:
      step_ = Step::length_zeros;
      if (byte == '+' || byte == '-') {
        reading_ += byte;
        return;
      }
      [[fallthrough]];
    case Step::length_zeros:
      if (byte == '0') {
        if (!zero_kept_) reading_ += byte;
        zero_kept_ = true;
        return;
      }
      step_ = Step::length_digits;
      [[fallthrough]];
    case Step::length_digits:
      if (is_digit(byte)) {
        if (significant_++ < length_digits_read) reading_ += byte;
        return;
      }
      // The byte after the digits ends the length, and nothing more is read.
      reading_ += byte;
      step_ = Step::done;
      return;
    default:
      return;
  }
}

void LongLine::add_to_address(char byte) {
  switch (step_) {
    case Step::part_start:
      // A part starts with a digit; any other byte refuses the address.
      reading_ += byte;
      if (byte == '0') {
        step_ = Step::after_zero;
      } else if (is_digit(byte)) {
        radix_ = 10;
        significant_ = 1;
        step_ = Step::part_digits;
      } else {
        step_ = Step::done;
      }
      return;
    case Step::after_zero:
      radix_ = 8;
      step_ = Step::part_zeros;
      if (byte == 'x' || byte == 'X') {
        reading_ += byte;
        radix_ = 16;
        return;
      }
      [[fallthrough]];
    case Step::part_zeros:
      // Leading zeros add nothing, however many there are.
      if (byte == '0') {
        zero_kept_ = true;
        return;
      }
      step_ = Step::part_digits;
      [[fallthrough]];
    case Step::part_digits:
      if (netmask::detail::dotted::digit_value<16>(byte) < radix_) {
        if (significant_++ < part_digits_read) reading_ += byte;
        return;
      }
      end_part();
      reading_ += byte;
      // After a dot comes the next part, unless it is a fifth, which the
      // reading refuses; any other byte ends the reading.
      if (byte == '.' && dots_++ < 3) {
        step_ = Step::part_start;
      } else {
        step_ = Step::done;
      }
      return;
    default:
      return;
  }
}

// A part of zeros alone keeps one: "0x000" is 0, and "0x" alone no number.
void LongLine::end_part() {
  if (significant_ == 0 && zero_kept_) reading_ += '0';
  significant_ = 0;
  zero_kept_ = false;
}

}  // namespace netmask_check
