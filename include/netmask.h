/*
 * netmask: IPv4 allow rules for host programs.
 *
 * Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
 */
#ifndef NETMASK_H
#define NETMASK_H

/* The version of this header, and of the library it comes with. */
#define NETMASK_VERSION_MAJOR 1
#define NETMASK_VERSION_MINOR 3
#define NETMASK_VERSION_PATCH 0

/*
 * On Windows the DLL exports allow_netmask and its users import it; a program
 * that links the static library defines NETMASK_STATIC (its CMake target and
 * its pkg-config file do), so that it looks for no import. Elsewhere the one
 * symbol is made visible in a library whose other symbols are hidden.
 */
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(NETMASK_STATIC)
#define NETMASK_API
#elif defined(NETMASK_BUILDING_DLL)
#define NETMASK_API __declspec(dllexport)
#else
#define NETMASK_API __declspec(dllimport)
#endif
#elif defined(__GNUC__) || defined(__clang__)
#define NETMASK_API __attribute__((visibility("default")))
#else
#define NETMASK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * allow_netmask - does ADDRESS lie within the network that MASK names?
 *
 * MASK is an allow rule, one of:
 *   "any", "all"   every address (the same as "0/0");
 *   "none"         only 0.0.0.0 (the same as "0/32");
 *   NETWORK        a single host, as NETWORK/32;
 *   NETWORK/LENGTH the LENGTH leading bits of NETWORK.
 * Keywords match the whole text exactly: "ANY" and "any/8" are no keywords.
 *
 * NETWORK is one to four dot-separated parts, completed to four by appending
 * ".0" parts: "10" names 10.0.0.0, "192.168" names 192.168.0.0 and
 * "172.16.5" names 172.16.5.0. Only its first 255 characters are read. The
 * completed text is then read as a dotted address, by the rules of the
 * classic inet_aton(3), which the library applies itself, the same on every
 * platform, C library and locale:
 *   - one to four parts separated by single dots, each starting with a digit;
 *   - a part with a leading 0 is octal ("010" is 8, "08" is refused), with 0x
 *     hexadecimal (with at least one hex digit), else decimal;
 *   - each part before a dot is at most 255, and the last fills the bytes
 *     left: a lone number is all 32 bits, "a.b.c" gives 16 bits to c;
 *   - reading stops at the first white-space byte (space, \t \n \v \f \r),
 *     and what follows is ignored ("10 /8" reads as the lone number 10, that
 *     is 0.0.0.10); any other byte after a part refuses the text.
 * Host bits are ignored: "10.1.2.3/8" covers the same addresses as "10/8".
 *
 * LENGTH is decimal, from 0 to 32, after optional white space and an optional
 * sign; reading stops at the first character that is not a digit ("8junk" and
 * "8/24" read as 8, "0x8" as 0). LENGTH 0 covers every address: the answer is 1
 * at once and neither NETWORK nor ADDRESS is read.
 *
 * ADDRESS is read by the same rules exactly as given and is never completed:
 * a lone number is the whole 32-bit value ("10" is 0.0.0.10).
 *
 * Returns 1 when ADDRESS lies within the network, and 0 when it does not or
 * when a text can't be read. In the latter case exactly one line is written to
 * stderr, and no other output is ever made:
 *
 *   allow_netmask: can't interpret mask `TEXT': prefix length is not a number
 *   from 0 to 32                            (one line; TEXT is MASK as given)
 *   allow_netmask: can't interpret mask `TEXT' as an IPv4 address
 *                                           (TEXT is the completed NETWORK)
 *   allow_netmask: can't interpret address `TEXT' as an IPv4 address
 *                                           (TEXT is ADDRESS as given)
 *
 * They are checked in that order, so a call writes at most one line. In TEXT a
 * backslash is written as two, and any byte outside printable ASCII as \xNN
 * (two lowercase hex digits), so a line can't be broken or forged. A null MASK
 * or ADDRESS is quoted as (null) and answers 0, except that a null ADDRESS is
 * never read under LENGTH 0.
 *
 * On POSIX hosts, writing a line never kills the host with SIGPIPE or
 * SIGXFSZ, takes no signal but one its own write raised, ends at the host's
 * first signal, and leaves errno, stderr's error indicator and the cancel
 * state as they were. On Windows the line goes through the stderr stream, in
 * its mode, and errno, GetLastError() and the error indicator stay as they
 * were.
 * Lines of concurrent calls never interleave; on POSIX hosts a line of up to
 * PIPE_BUF bytes goes out in one write, whole among processes that share a
 * pipe. A write that fails or falls short ends the line, never leaving a
 * hole.
 *
 * Safe to call from any thread at any time: no state, no locks but stderr's
 * own, no heap memory. Not async-signal-safe when a text fails, since the
 * line is written with stderr locked. Both texts are only read, and only
 * during the call.
 */
NETMASK_API int allow_netmask(const char *mask, const char *address);

#ifdef __cplusplus
}
#endif

#endif /* NETMASK_H */
