/*
 * netmask: IPv4 allow rules for host programs.
 *
 * Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
 */
#ifndef NETMASK_H
#define NETMASK_H

/* The version of this header, and of the library it comes with. */
#define NETMASK_VERSION_MAJOR 2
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
 * MASK is an allow rule: "any" or "all", "none", NETWORK or NETWORK/LENGTH,
 * where a short NETWORK is completed with ".0" parts (192.168/16). Returns 1
 * when ADDRESS lies within the network, and 0 when it does not or when a
 * text can't be read, which one line on stderr then says. Safe from any
 * thread; keeps no state and allocates nothing.
 *
 * allow_netmask(3) is the contract: the notation and its traps, every line
 * and what writing it does to the host, and the stack a call needs.
 */
NETMASK_API int allow_netmask(const char *mask, const char *address);

#ifdef __cplusplus
}
#endif

#endif /* NETMASK_H */
