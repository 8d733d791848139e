/* plugin_host PLUGIN: loads the plugin as a host program loads its modules,
 * and asks it one allowing and one denying question. */
#include <dlfcn.h>
#include <stdio.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fputs("usage: plugin_host PLUGIN\n", stderr);
    return 2;
  }
  void *plugin = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (plugin == NULL) {
    fprintf(stderr, "plugin_host: %s\n", dlerror());
    return 1;
  }
  int (*allows)(const char *, const char *) = NULL;
  *(void **)&allows = dlsym(plugin, "plugin_allows");
  if (allows == NULL || allows("192.168/16", "192.168.4.7") != 1 ||
      allows("10/8", "11.0.0.1") != 0) {
    fputs("plugin_host: the plugin answered wrong\n", stderr);
    return 1;
  }
  puts("plugin_host: ok");
  dlclose(plugin);
  return 0;
}
