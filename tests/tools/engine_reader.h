// Reads archives back through the engine's own sprite archive reader and
// decoders, so that the tools' output is checked the way the engine sees it.
#ifndef TESTS_TOOLS_ENGINE_READER_H
#define TESTS_TOOLS_ENGINE_READER_H

#include <cstdint>
#include <string>
#include <vector>

namespace tooltest {

struct EngineSprite {
    int group = 0, index = 0;
    int width = 0, height = 0;
    int axisX = 0, axisY = 0;
    int depth = 0;
    std::vector<uint8_t> pixels;  // decoded: indices, or R,G,B(,A)
    std::vector<uint8_t> palette; // RGBA of its palette, empty when it has none
};

// Every sprite in archive order; false when the engine refuses the archive or
// a sprite cannot be decoded, with the reason in *why when asked.
bool EngineReadArchive(const std::string &path, std::vector<EngineSprite> *out, std::string *why = nullptr);

} // namespace tooltest

#endif
