// Entry point of the engine.
#include "engine/runtime/startup.h"

int main(int argc, char **argv) {
    return EngineMain(argc, argv);
}
