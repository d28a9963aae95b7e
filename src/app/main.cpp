#include <cstdio>

int main() {
    std::puts("picconvert: the main window is not built yet; nothing to start.");
    return 0;
}
