/* Loads AFL++'s GCC instrumentation plugin into a compiler whose build
 * differs from the one the plugin was built against only in its configure
 * line (Debian's package version). The plugin refuses any difference; this
 * shim hands it the compiler's version with the plugin's own configure line,
 * which it finds in the plugin file. Built by afl_gcc.sh beside it. */

#include <dlfcn.h>
#include <stdio.h>

/* GCC's plugin interface, as far as the shim touches it. */
struct plugin_name_args;
struct plugin_gcc_version {
  const char* basever;
  const char* datestamp;
  const char* devphase;
  const char* revision;
  const char* configuration_arguments;
};

int plugin_is_GPL_compatible;

int plugin_init(struct plugin_name_args* info, struct plugin_gcc_version* version) {
  void* real = dlopen(AFL_GCC_PASS, RTLD_NOW | RTLD_GLOBAL);
  if (real == NULL) {
    fprintf(stderr, "afl gcc shim: %s\n", dlerror());
    return 1;
  }
  int (*init)(struct plugin_name_args*, struct plugin_gcc_version*) =
      (int (*)(struct plugin_name_args*, struct plugin_gcc_version*))dlsym(real, "plugin_init");
  if (init == NULL) {
    fprintf(stderr, "afl gcc shim: no plugin_init in %s\n", AFL_GCC_PASS);
    return 1;
  }
  struct plugin_gcc_version as_built = *version;
  as_built.configuration_arguments = AFL_GCC_CONFIGURE;
  return init(info, &as_built);
}
