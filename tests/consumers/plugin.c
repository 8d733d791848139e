/* A plugin, as a PAM or NSS module or a server module would be: a shared
 * object with the static archive linked into it. */
#include <netmask.h>

int plugin_allows(const char *mask, const char *address) {
  return allow_netmask(mask, address);
}
