/*
 * The C driver: runs every pair of a stream that make_stream wrote through
 * allow_netmask, and prints each answer on a line of its own. What the
 * library writes goes to stderr, as in any host. C only, so that it builds
 * wherever the library does, on musl and on Windows as well.
 *   run_stream PAIRS
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "netmask.h"

static char *read_file(const char *path, size_t *size) {
  FILE *file = fopen(path, "rb");
  char *bytes = NULL;
  size_t used = 0;
  size_t room = 0;
  if (file == NULL) return NULL;
  for (;;) {
    if (used == room) {
      char *grown = realloc(bytes, room = room * 2 + 65536);
      if (grown == NULL) break;
      bytes = grown;
    }
    used += fread(bytes + used, 1, room - used, file);
    if (used < room) break;
  }
  if (ferror(file) || used == room) {
    free(bytes);
    bytes = NULL;
  }
  fclose(file);
  *size = used;
  return bytes;
}

/* Reads one text at *AT: null for 'N'. Sets *BAD when the stream is cut. */
static const char *next_text(const char **at, const char *end, int *bad) {
  const char *text;
  if (*at < end && **at == 'N') {
    ++*at;
    return NULL;
  }
  if (*at >= end || **at != 'T' ||
      memchr(*at + 1, '\0', (size_t)(end - *at - 1)) == NULL) {
    *bad = 1;
    return NULL;
  }
  text = *at + 1;
  *at = text + strlen(text) + 1;
  return text;
}

int main(int argc, char **argv) {
  size_t size = 0;
  char *stream;
  const char *at;
  const char *end;
  int bad = 0;
  if (argc != 2) {
    fputs("usage: run_stream PAIRS\n", stderr);
    return 2;
  }
  stream = read_file(argv[1], &size);
  if (stream == NULL) {
    fprintf(stderr, "run_stream: can't read %s\n", argv[1]);
    return 2;
  }
  at = stream;
  end = stream + size;
  while (at < end && !bad) {
    const char *mask = next_text(&at, end, &bad);
    const char *address = next_text(&at, end, &bad);
    if (bad) break;
    if (printf("%d\n", allow_netmask(mask, address)) < 0) bad = 1;
  }
  free(stream);
  if (bad || fflush(stdout) != 0) {
    fprintf(stderr, "run_stream: %s is cut short, or stdout failed\n", argv[1]);
    return 2;
  }
  return 0;
}
