// Copyright (c) 2026 The netmask authors. ISC License, see LICENSE.
//
// The C face of the companion: each call is the companion's own, so that a
// C host's list reads and answers as a C++ host's and netmask-check's do.
// Only a failing allocation can throw here, and it never crosses into C.
#include "netmask_list.h"

#include <cstddef>
#include <new>
#include <string>

#include "netmask.h"
#include "netmask.hpp"

struct netmask_list {
  netmask::ListReading reading;
};

namespace {

// READ's list on the heap, or null where memory ran out.
template <typename Read>
netmask_list *made(const Read &read) noexcept {
  try {
    return new netmask_list{read()};
  } catch (...) {
    return nullptr;
  }
}

const netmask::List *list_of(const netmask_list *list) noexcept {
  return list != nullptr ? &list->reading.list : nullptr;
}

long index_of(const std::optional<std::size_t> &found) noexcept {
  return found ? static_cast<long>(*found) : -1;
}

// An answer is the companion's own, inlined whole into its C function, so
// that the C face costs a call more and no more.
#if defined(__GNUC__) || defined(__clang__)
#define NETMASK_LIST_WHOLE __attribute__((flatten))
#else
#define NETMASK_LIST_WHOLE
#endif

#define NETMASK_LIST_TEXT(x) #x
#define NETMASK_LIST_VERSION(major, minor, patch) \
  NETMASK_LIST_TEXT(major)                        \
  "." NETMASK_LIST_TEXT(minor) "." NETMASK_LIST_TEXT(patch)

}  // namespace

extern "C" {

netmask_list *netmask_list_read_file(const char *path) {
  if (path == nullptr) {
    return made([] {
      netmask::ListReader reader("(null)");
      reader.fail("no file is named");
      return reader.finish();
    });
  }
  return made([path] { return netmask::read_list_file(path); });
}

netmask_list *netmask_list_read_memory(const char *bytes, std::size_t size,
                                       const char *name) {
  return made([=] {
    netmask::ListReader reader(name != nullptr ? name : "(null)");
    if (bytes != nullptr) reader.add(bytes, size);
    return reader.finish();
  });
}

void netmask_list_free(netmask_list *list) {
  delete list;
}

std::size_t netmask_list_problem_count(const netmask_list *list) {
  return list != nullptr ? list->reading.problems.size() : 0;
}

const char *netmask_list_problem(const netmask_list *list, std::size_t i) {
  if (i >= netmask_list_problem_count(list)) return nullptr;
  return list->reading.problems[i].text.c_str();
}

std::size_t netmask_list_rule_count(const netmask_list *list) {
  return list != nullptr ? list->reading.list.size() : 0;
}

unsigned long long netmask_list_rule_line(const netmask_list *list,
                                          std::size_t i) {
  if (i >= netmask_list_rule_count(list)) return 0;
  return list->reading.list.rules()[i].line;
}

const char *netmask_list_rule_text(const netmask_list *list, std::size_t i) {
  if (i >= netmask_list_rule_count(list)) return nullptr;
  return list->reading.list.rules()[i].text.c_str();
}

NETMASK_LIST_WHOLE long netmask_list_first_allowing(const netmask_list *list,
                                                    const struct sockaddr *peer,
                                                    socklen_t length) {
  const netmask::List *rules = list_of(list);
  return rules != nullptr ? index_of(rules->first_allowing(peer, length)) : -1;
}

NETMASK_LIST_WHOLE long netmask_list_first_allowing_text(
    const netmask_list *list, const char *address) {
  const netmask::List *rules = list_of(list);
  return rules != nullptr ? index_of(rules->first_allowing(address)) : -1;
}

const char *netmask_list_version(void) {
  return NETMASK_LIST_VERSION(NETMASK_VERSION_MAJOR, NETMASK_VERSION_MINOR,
                              NETMASK_VERSION_PATCH);
}

}  // extern "C"
