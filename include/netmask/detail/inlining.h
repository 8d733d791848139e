// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// The library's one inlining policy: code that a call runs only on a rare
// path (a failure, a network part of hundreds of bytes) is kept out of
// line, so that the common call's frame and registers stay its own.
// benchmarks/README.md shows what it buys, from a build that defines it
// empty.
#ifndef NETMASK_DETAIL_INLINING_H
#define NETMASK_DETAIL_INLINING_H

#ifndef NETMASK_OUT_OF_LINE
#if defined(__GNUC__) || defined(__clang__)
#define NETMASK_OUT_OF_LINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define NETMASK_OUT_OF_LINE __declspec(noinline)
#else
#define NETMASK_OUT_OF_LINE
#endif
#endif

// And the one step that every call ends in, whichever way its rule was
// read, is kept inline in each way, where a compiler might call one body.
#ifndef NETMASK_IN_LINE
#if defined(__GNUC__) || defined(__clang__)
#define NETMASK_IN_LINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define NETMASK_IN_LINE __forceinline
#else
#define NETMASK_IN_LINE inline
#endif
#endif

#endif  // NETMASK_DETAIL_INLINING_H
