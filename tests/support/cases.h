// The table of cases: each row is a mask text, an address text, the answer and
// the one line that the call must write, with why the row is here. The unit
// tests check every row; longer texts are built in the tests themselves.
#ifndef NETMASK_TESTS_CASES_H
#define NETMASK_TESTS_CASES_H

#include <cstddef>

namespace netmask_test {

enum class Line { none, prefix, mask, address };

struct Case {
  const char *mask;     // nullptr stands for a null pointer
  const char *address;  // likewise
  int result;
  Line line;
  const char *quoted;  // what the line quotes between ` and '
  const char *why;
};

inline constexpr Case cases[] = {
    // Length 0 answers at once: neither text is read, nothing is written.
    {"any", "nonsense", 1, Line::none, "", "keyword for 0/0"},
    {"all", "", 1, Line::none, "", "keyword for 0/0, empty address"},
    {"any", nullptr, 1, Line::none, "", "the address is never read"},
    {"0/0", "nonsense", 1, Line::none, "", "length 0"},
    {"10.0.0.0/0", "", 1, Line::none, "", "length 0 whatever the network"},
    {"bad/0", "nonsense", 1, Line::none, "", "length 0 before the network"},
    {"10/-0", "nonsense", 1, Line::none, "", "a signed zero is zero"},
    {"10/0x8", "nonsense", 1, Line::none, "", "reading stops at the x: 0"},

    // Keywords are the whole text, byte for byte.
    {"none", "0.0.0.0", 1, Line::none, "", "keyword for 0/32"},
    {"none", "10.0.0.1", 0, Line::none, "", "none covers 0.0.0.0 only"},
    {"none", "0.0.0.1", 0, Line::none, "", "all 32 bits count"},
    {"ANY", "10.0.0.1", 0, Line::mask, "ANY.0.0.0", "case matters"},
    {"any/8", "10.0.0.1", 0, Line::mask, "any.0.0.0", "only a whole text"},
    {"any ", "10.0.0.1", 0, Line::mask, "any .0.0.0", "nothing is trimmed"},

    // Abbreviated networks are completed at their end.
    {"10/8", "10.200.3.4", 1, Line::none, "", "10 is 10.0.0.0"},
    {"10.0.0.0/8", "10.200.3.4", 1, Line::none, "", "full quad"},
    {"10/8", "11.0.0.1", 0, Line::none, "", "outside 10/8"},
    {"192.168/16", "192.168.77.1", 1, Line::none, "", "not 192.0.0.168"},
    {"192.168/16", "192.169.0.1", 0, Line::none, "", "outside"},
    {"172.16.5/24", "172.16.5.200", 1, Line::none, "", "three parts"},
    {"172.16.5/24", "172.16.6.1", 0, Line::none, "", "outside"},
    {"10.1.2.3/8", "10.9.9.9", 1, Line::none, "", "host bits are ignored"},

    // The length, from 1 to 32, counts the leading bits compared.
    {"10.0.0.1", "10.0.0.1", 1, Line::none, "", "no slash is length 32"},
    {"10.0.0.1", "10.0.0.2", 0, Line::none, "", "a single host"},
    {"10/32", "10.0.0.0", 1, Line::none, "", "longest length"},
    {"128.0.0.0/1", "255.255.255.255", 1, Line::none, "", "top bit only"},
    {"128.0.0.0/1", "127.255.255.255", 0, Line::none, "", "top bit differs"},
    {"192.168.1.0/31", "192.168.1.1", 1, Line::none, "", "last bit free"},
    {"192.168.1.0/31", "192.168.1.2", 0, Line::none, "", "next pair"},
    {"10/8/24", "10.1.1.1", 1, Line::none, "", "reading stops at a slash"},
    {"10.0.0.0/8junk", "10.1.1.1", 1, Line::none, "", "stops at the j"},
    {"10/+8", "10.1.1.1", 1, Line::none, "", "a plus sign"},
    {"10/ \t\n\v\f\r8", "10.1.1.1", 1, Line::none, "", "C white space"},
    {"10/0000000000000000000000008", "10.1.1.1", 1, Line::none, "",
     "leading zeros are no overflow"},

    // A length that is no number from 0 to 32 fails closed (0 would allow all).
    {"10.0.0.0/", "10.1.1.1", 0, Line::prefix, "10.0.0.0/", "empty"},
    {"10.0.0.0/x", "nonsense", 0, Line::prefix, "10.0.0.0/x", "no digit"},
    {"10.0.0.0//24", "10.0.0.1", 0, Line::prefix, "10.0.0.0//24", "a slash"},
    {"10/ ", "10.0.0.1", 0, Line::prefix, "10/ ", "white space only"},
    {"10/+", "10.0.0.1", 0, Line::prefix, "10/+", "a sign only"},
    {"10/+-8", "10.0.0.1", 0, Line::prefix, "10/+-8", "two signs"},
    {"10/-8", "10.0.0.1", 0, Line::prefix, "10/-8", "negative"},
    {"10/33", "10.0.0.1", 0, Line::prefix, "10/33", "above 32"},
    {"10/4294967304", "10.0.0.1", 0, Line::prefix, "10/4294967304",
     "2^32 + 8, which a wrapping reader takes for 8"},
    {"10/99999999999999999999", "10.0.0.1", 0, Line::prefix,
     "10/99999999999999999999", "beyond any integer type"},
    {"bad/x", "nonsense", 0, Line::prefix, "bad/x", "read before the network"},
    {"any/x", nullptr, 0, Line::prefix, "any/x", "no keyword, no length"},

    // The network part is read by inet_aton's rules once completed.
    {"010/8", "8.1.2.3", 1, Line::none, "", "010.0.0.0 is octal 8.0.0.0"},
    {"0x0a/8", "10.1.2.3", 1, Line::none, "", "hexadecimal part"},
    {"10 /8", "0.1.2.3", 1, Line::none, "", "10 .0.0.0 is the lone 10"},
    {"10 /8", "10.1.2.3", 0, Line::none, "", "so not 10.0.0.0"},
    {"", "10.0.0.1", 0, Line::mask, ".0.0.0", "empty mask"},
    {"/24", "10.0.0.1", 0, Line::mask, ".0.0.0", "empty network part"},
    {"10.", "10.0.0.1", 0, Line::mask, "10..0.0", "an empty part"},
    {"1.2.3.4.5", "1.2.3.4", 0, Line::mask, "1.2.3.4.5", "five parts"},
    {"256/8", "10.0.0.1", 0, Line::mask, "256.0.0.0", "a part above 255"},
    {"bad/8", "nonsense", 0, Line::mask, "bad.0.0.0", "mask before address"},
    {nullptr, "10.0.0.1", 0, Line::mask, "(null)", "null mask"},
    {nullptr, nullptr, 0, Line::mask, "(null)", "null mask first"},

    // The address is read as given, never completed.
    {"10/8", "10", 0, Line::none, "", "a lone number: 0.0.0.10"},
    {"10/8", "167772161", 1, Line::none, "", "a lone number: 10.0.0.1"},
    {"192.168.0.1", "192.168.1", 1, Line::none, "",
     "three parts are a.b.0.c: the last fills 16 bits"},
    {"192.168.1.0/24", "192.168.1", 0, Line::none, "", "so not 192.168.1.0"},
    {"10/8", "10.1.1.1 and more", 1, Line::none, "", "stops at a blank"},
    {"10/8", "nonsense", 0, Line::address, "nonsense", "no address"},
    {"10/8", "", 0, Line::address, "", "empty address"},
    {"10/8", " 10.1.1.1", 0, Line::address, " 10.1.1.1", "leading blank"},
    {"10/8", "10.1.1.256", 0, Line::address, "10.1.1.256", "part too big"},
    {"10/8", nullptr, 0, Line::address, "(null)", "null address"},

    // Quoting keeps a line one line and its own.
    {"10/8", "10.1.1.1x\nFAKE", 0, Line::address, "10.1.1.1x\\x0aFAKE",
     "a newline can't start a forged line"},
    {"10/8", "a\\x0ab", 0, Line::address, "a\\\\x0ab",
     "a backslash is doubled, so quoting can't be faked"},
    {"10/8", "\x1b[31m\x7f\x80\xff", 0, Line::address,
     "\\x1b[31m\\x7f\\x80\\xff", "escape, DEL and bytes above ASCII"},
    {"10/8", " ~!`'", 0, Line::address, " ~!`'", "printable bounds kept"},
    {"ev\til/8", "10.0.0.1", 0, Line::mask, "ev\\x09il.0.0.0", "mask line"},
    {"10/\x01", "10.0.0.1", 0, Line::prefix, "10/\\x01", "prefix line"},
};

}  // namespace netmask_test

#endif  // NETMASK_TESTS_CASES_H
