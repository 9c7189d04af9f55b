#include "tools/kelbin2/kelbin2.h"

int main(int argc, char **argv) {
    return BuilderMain(argc, argv);
}
