#include "tools/tolvek/tolvek.h"

int main(int argc, char **argv) {
    return SoundBuilderMain(argc, argv);
}
