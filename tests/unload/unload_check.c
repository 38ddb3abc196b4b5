/* Loads a shared library into a host that does not link it, unloads it, and
   fails unless the library really left the process. */
#include <stdio.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: unload_check <library>\n");
    return 2;
  }
#if defined(_WIN32)
  HMODULE module = LoadLibraryA(argv[1]);
  if (module == NULL) {
    fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  FreeLibrary(module);
  if (GetModuleHandleA(argv[1]) != NULL) {
    fprintf(stderr, "%s is still loaded\n", argv[1]);
    return 1;
  }
#else
  void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (handle == NULL) {
    fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  dlclose(handle);
  if (dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD) != NULL) {
    fprintf(stderr, "%s is still loaded\n", argv[1]);
    return 1;
  }
#endif
  return 0;
}
