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
 * MASK is an allow rule: "any" or "all" (every address), "none" (0.0.0.0
 * alone), NETWORK (one host) or NETWORK/LENGTH. NETWORK is completed with
 * ".0" parts ("192.168" is 192.168.0.0), and both it and ADDRESS are read by
 * the classic inet_aton rules: "010" is octal, "0x10" hexadecimal, a lone
 * number all 32 bits, and the first blank ends the text. LENGTH is 0 to 32;
 * 0 covers every address without reading either.
 *
 * Returns 1 when ADDRESS lies within the network, and 0 when it does not or
 * when a text can't be read; then one line on stderr says why, its texts
 * quoted so that no byte can forge a line, and nothing else is ever
 * written. Writing it leaves the host and its stream as fprintf would, but
 * keeps errno, returns after the host's first signal, and raises no SIGPIPE
 * or SIGXFSZ that the host does not block, unless the line follows bytes
 * that the host buffered in stderr, which go first, as with fprintf. Safe
 * from any thread: no state, no heap memory, no lock but stderr's; not
 * async-signal-safe when a text fails.
 *
 * allow_netmask(3) is the contract in full: every case, every line, what a
 * failing call does to its host on each platform, and the stack it needs.
 */
NETMASK_API int allow_netmask(const char *mask, const char *address);

#ifdef __cplusplus
}
#endif

#endif /* NETMASK_H */
