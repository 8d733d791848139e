/*
 * netmask_list: allow lists for C hosts that read their rules once.
 *
 * Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
 *
 * The C face of the companion netmask.hpp: a rule file is read once, by the
 * reading that the companion and netmask-check share, its problems told as
 * FILE:LINE: reason, and each peer then answered from the list's index with
 * the answer of a host's loop over allow_netmask. No call writes to stderr.
 * An answer allocates nothing, and may be asked from any thread of a list
 * that no thread frees meanwhile. netmask_list(3) is the contract.
 */
#ifndef NETMASK_LIST_H
#define NETMASK_LIST_H

#include <stddef.h>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <sys/socket.h>
#endif

#if defined(__GNUC__) || defined(__clang__)
#define NETMASK_LIST_API __attribute__((visibility("default")))
#else
#define NETMASK_LIST_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A list of rules, read once; opaque. */
struct netmask_list;

/*
 * Reads the rule file at PATH once. Returns NULL only when memory runs out:
 * a file that can't be opened or read is a list with a problem, as is one
 * with no rules, a rule that fails closed or one that lets every address in
 * by accident. PATH names the file in the problems.
 */
NETMASK_LIST_API struct netmask_list *netmask_list_read_file(const char *path);

/*
 * Reads SIZE bytes at BYTES as a rule file named NAME in the problems (a
 * null NAME is "(null)"). BYTES may hold any bytes, NUL among them; it is
 * not kept. Returns NULL only when memory runs out.
 */
NETMASK_LIST_API struct netmask_list *netmask_list_read_memory(
    const char *bytes, size_t size, const char *name);

/* Frees LIST and everything it gave; NULL is nothing to free. */
NETMASK_LIST_API void netmask_list_free(struct netmask_list *list);

/*
 * What a host should not start with, in order: how many, and each as
 * "FILE:LINE: reason" or "FILE: reason", or NULL for an I past the last.
 * A text lives as long as its list.
 */
NETMASK_LIST_API size_t
netmask_list_problem_count(const struct netmask_list *list);
NETMASK_LIST_API const char *netmask_list_problem(
    const struct netmask_list *list, size_t i);

/*
 * The list's rules in the order of their lines: how many; each one's line,
 * from 1, or 0 for an I past the last; and its text, the line without its
 * newline (its first 64 KiB where it is longer), or NULL. A rule is read
 * up to its first NUL byte, which the text then holds.
 */
NETMASK_LIST_API size_t
netmask_list_rule_count(const struct netmask_list *list);
NETMASK_LIST_API unsigned long long netmask_list_rule_line(
    const struct netmask_list *list, size_t i);
NETMASK_LIST_API const char *netmask_list_rule_text(
    const struct netmask_list *list, size_t i);

/*
 * The index of the first rule that allows PEER, a socket address of LENGTH
 * bytes as accept() gives it, or -1. AF_INET is answered by its address, and
 * AF_INET6 by the IPv4 address inside an IPv4-mapped one (::ffff:a.b.c.d);
 * any other IPv6 address, any other family, a NULL PEER and a LENGTH short
 * for its family are no IPv4 address, which only a rule of length 0 allows.
 * Nothing past LENGTH is read. A rule that fails closed allows nothing.
 */
NETMASK_LIST_API long netmask_list_first_allowing(
    const struct netmask_list *list, const struct sockaddr *peer,
    socklen_t length);

/*
 * The same for ADDRESS, a text as allow_netmask takes it; NULL is no
 * address.
 */
NETMASK_LIST_API long netmask_list_first_allowing_text(
    const struct netmask_list *list, const char *address);

/* The version of the library, as "MAJOR.MINOR.PATCH". */
NETMASK_LIST_API const char *netmask_list_version(void);

#ifdef __cplusplus
}
#endif

#endif /* NETMASK_LIST_H */
