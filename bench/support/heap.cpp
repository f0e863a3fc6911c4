// Every benchmark runs on the heap rules of the program, so that what a frame allocates and frees
// costs what it costs in the window.
#include "app/start/startup.h"

namespace {

const bool heap_settings = [] {
    vorna::use_program_heap_settings();
    return true;
}();

} // namespace
