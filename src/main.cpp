// The program start.
#include "app/start/startup.h"

int main(int argc, char** argv) {
    return vorna::vorna_main(argc, argv);
}
