// The program start.
#include <cstdio>

int main(int /*argc*/, char** /*argv*/) {
    std::printf("Vorna %s\n", VORNA_VERSION);
    return 0;
}
