#include "tools/dravik/dravik.h"

int main(int argc, char **argv) {
    return ExtractorMain(argc, argv);
}
