// SDL loads the X11 libraries at run time and unloads them when it quits. Anything they keep until
// exit then shows up as a leak in an "unknown module", which no suppression can name. Loading them
// here once, never to be unloaded, keeps their names on those reports (see tests/lsan.supp).
#include <dlfcn.h>
#include <initializer_list>

namespace {

const bool kept = [] {
    for (const char* lib : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXi.so.6",
                            "libXfixes.so.3", "libXrandr.so.2", "libXss.so.1", "libxkbcommon.so.0",
                            "libvulkan.so.1", "libvulkan_lvp.so"})
        dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    return true;
}();

} // namespace
