// Linked into the test programs of the sanitizer build only. Mesa's libraries keep memory in their own globals that
// they never free, and they are unloaded again when the last window goes (the GL and EGL libraries by SDL, the
// software driver by Mesa when the display closes): that memory then looks lost, from a library that is gone, and
// nothing can tell it apart from ours. Kept loaded, the libraries still hold it, and the leak checker reports only
// what the program itself loses.
#include <dlfcn.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

constexpr int kKept = RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE;

const bool g_glKept = [] {
    for (const char* library : {"libGL.so.1", "libGLX_mesa.so.0", "libEGL.so.1", "libEGL_mesa.so.0"})
        dlopen(library, kKept);
    std::string folders = "/usr/lib/x86_64-linux-gnu/dri:/usr/lib64/dri:/usr/lib/dri";
    if (const char* chosen = std::getenv("LIBGL_DRIVERS_PATH"))
        folders = std::string(chosen) + ":" + folders;
    std::istringstream list(folders);
    for (std::string folder; std::getline(list, folder, ':');) {
        if (!folder.empty() && dlopen((folder + "/swrast_dri.so").c_str(), kKept))
            return true;
    }
    return false;
}();

} // namespace
