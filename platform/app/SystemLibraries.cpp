#include "app/SystemLibraries.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <string>
#endif

namespace horde {

#if defined(__SANITIZE_ADDRESS__)
// The GL driver and the X and D-Bus libraries SDL loads keep allocations for the life of the
// process and are unloaded on the way out, after which the leak checker can only call them
// "unknown module". Kept loaded, their file names show and tests/lsan.supp can name them.
void pin_system_libraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const std::string path = info->dlpi_name ? info->dlpi_name : "";
        for (const char* part :
             {"/dri/", "_mesa", "libglapi", "libLLVM", "libgallium", "libGLX", "libEGL", "libX", "libxcb", "libdbus"}) {
          if (path.find(part) != std::string::npos) {
            dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            break;
          }
        }
        return 0;
      },
      nullptr);
}
#else
void pin_system_libraries() {}
#endif

}  // namespace horde
