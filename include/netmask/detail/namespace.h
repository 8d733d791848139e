// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// Where the reading's names live. The companion netmask.hpp and its reading
// are header-only, so each of their functions is inline, and one program
// holds one copy, whatever units include them; the names are in an inline
// namespace of this version, so that units built with two versions of the
// headers never share a definition. The library's own unit reads with the
// same headers at internal linkage, so that allow_netmask stays the one
// external symbol of its archive on every platform.
#ifndef NETMASK_DETAIL_NAMESPACE_H
#define NETMASK_DETAIL_NAMESPACE_H

#include <netmask.h>

#define NETMASK_DETAIL_JOIN(major, minor) v##major##_##minor
#define NETMASK_DETAIL_VERSIONED(major, minor) NETMASK_DETAIL_JOIN(major, minor)
#define NETMASK_INLINE_NAMESPACE \
  NETMASK_DETAIL_VERSIONED(NETMASK_VERSION_MAJOR, NETMASK_VERSION_MINOR)

#ifndef NETMASK_DETAIL_LINKAGE
#define NETMASK_DETAIL_LINKAGE inline
#endif

#endif  // NETMASK_DETAIL_NAMESPACE_H
