// The hash of a short name (FNV-1a over its bytes), the one the kit's name indexes go by: the
// triggers' and the state controllers' names, and the check of the writer's temporary names. A
// reader that hashes a name as it reads it steps it a character at a time (NameHash_Step from
// kNameHashSeed); the rest hash a whole name (NameHash_Of). constexpr: the indexes of the
// built-in names are made at compile time. The match's tick hash takes its values' bytes in
// with the 64-bit step of the same hash (NameHash64_Step).
//
// Two hashes of the kit differ from it by design: the keys of text groups (TxtKey,
// txtparse.h) are hashed sixteen bytes at a time, as the lines of a group are scanned; the
// developer console's command table (hashtable.h) hashes its counted strings with lookup3, and
// its "help" lists the commands in the order of that hash's buckets.
#ifndef TK_ENGINE_SUPPORT_NAMEHASH_H
#define TK_ENGINE_SUPPORT_NAMEHASH_H

#include <cstddef>
#include <cstdint>

constexpr uint32_t kNameHashSeed = 2166136261u;

// FNV-1a's step for a hash of type H: byte c is xored in, then the hash is multiplied by the
// prime of its width.
template <typename H> constexpr H Fnv1a_Step(H h, unsigned char c, H prime) {
    return (H)((h ^ c) * prime);
}

// The hash h with byte c taken in.
constexpr uint32_t NameHash_Step(uint32_t h, unsigned char c) {
    return Fnv1a_Step<uint32_t>(h, c, 16777619u);
}

// The 64-bit hash h with byte c taken in.
constexpr uint64_t NameHash64_Step(uint64_t h, unsigned char c) {
    return Fnv1a_Step<uint64_t>(h, c, 1099511628211ull);
}

// The hash of the n bytes at s, taken in after h.
constexpr uint32_t NameHash_Of(const char *s, size_t n, uint32_t h = kNameHashSeed) {
    for (size_t i = 0; i < n; ++i)
        h = NameHash_Step(h, (unsigned char)s[i]);
    return h;
}

// The hash of the bytes of s up to its terminator, taken in after h.
constexpr uint32_t NameHash_Of(const char *s, uint32_t h = kNameHashSeed) {
    for (; *s; ++s)
        h = NameHash_Step(h, (unsigned char)*s);
    return h;
}

#endif
