// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// The library's one inlining policy: code that a call runs only on a rare
// path (a failure, a network part of hundreds of bytes) is kept out of
// line, so that the common call's frame and registers stay its own.
// benchmarks/README.md shows what it buys, from a build that defines it
// empty.
#ifndef NETMASK_SRC_INLINING_H
#define NETMASK_SRC_INLINING_H

#ifndef NETMASK_OUT_OF_LINE
#if defined(__GNUC__) || defined(__clang__)
#define NETMASK_OUT_OF_LINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define NETMASK_OUT_OF_LINE __declspec(noinline)
#else
#define NETMASK_OUT_OF_LINE
#endif
#endif

#endif  // NETMASK_SRC_INLINING_H
