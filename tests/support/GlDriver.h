#pragma once
// Keeps the GL driver's libraries loaded until the test program ends. Mesa unloads its driver
// when the last context goes, and the leak checker then reports the driver's own lasting
// allocations from an unknown module, where no suppression can name them. Pinned, they show
// under the driver's file names, which tests/lsan.supp suppresses.

#include <dlfcn.h>
#include <link.h>

#include <string>

namespace horde::testing {

inline void pin_gl_driver() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const std::string path = info->dlpi_name ? info->dlpi_name : "";
        if (path.find("/dri/") != std::string::npos || path.find("_mesa") != std::string::npos ||
            path.find("libglapi") != std::string::npos || path.find("libLLVM") != std::string::npos ||
            path.find("libgallium") != std::string::npos) {
          dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}

}  // namespace horde::testing
