// The layout of version-1.01 sprite archives: the header's words, and the 32-byte subheader
// before each sprite's PCX picture with what a program makes of it (a link or a picture, where
// the picture's bytes lie, where the next subfile starts).
//
// Plain C++ over byte spans: no stream, SDL, Qt or Allegro. The engine (sprarchive.cpp), tovrin
// (animedit/data/sffread.cpp) and the editor (editor/model/qsprites_file.cpp) read archives
// through it into their own records. Where the programs differ (where the first subfile lies,
// what marks a link and a shared palette, how far a picture goes, how the walk goes on), the
// difference is a field of Sff1Rules that each program fills once; what each does with a
// subfile that does not fit its file (refuse the archive, or report it and stop) is its own.
#ifndef TK_ENGINE_GRAPHICS_SFF1_H
#define TK_ENGINE_GRAPHICS_SFF1_H

#include <cstddef>
#include <cstdint>
#include <unordered_map>

enum { SFF1_SUBHEADER_SIZE = 32 };

// The words of a version-1.01 header after its signature and version (offsets 16 to 32).
struct Sff1Header {
    uint32_t groupCount, imageCount;
    uint32_t firstSubfile; // offset of the first subheader
    uint32_t subheaderSize;
    uint8_t paletteType;
};

// A subheader as it stands in the file.
struct SffV1Subheader {
    uint32_t next;   // offset of the following subheader
    uint32_t length; // bytes of the picture after this subheader
    int16_t axisX, axisY;
    uint16_t group, number;
    uint16_t linked;     // index of the sprite a link stands for
    uint8_t samePalette; // the picture takes the palette of the sprite before it
    uint8_t comment[13];
};

// How far a picture's bytes go.
enum Sff1PictureEnd {
    SFF1_PICTURE_LENGTH,  // as many as the length says
    SFF1_PICTURE_TO_NEXT, // up to the next subheader; the length when `next` is 0 or lies before
    SFF1_PICTURE_TO_END,  // every byte to the end of the file
};

// How a program walks the subfiles.
struct Sff1Rules {
    // The first subfile lies right after the 512-byte header (else where the header says).
    int subfilesAfterHeader;
    // The header's own bytes count in the room for subfiles (else only the bytes after it).
    int roomCountsHeader;
    // A length of 0 or below, read as a signed number, marks a link (else only 0 does).
    int signedLength;
    // Only the value 1 marks a shared palette (else any value but 0).
    int samePaletteIsOne;
    int pictureEnd; // Sff1PictureEnd
    // The next subfile starts right after this one's picture, or its subheader for a link (else
    // where `next` says).
    int nextAfterPicture;
};

// One subfile as a program's rules read it.
struct Sff1Subfile {
    SffV1Subheader head;
    uint64_t at;     // where its subheader starts
    int link;        // a link to the sprite of index head.linked
    int samePalette; // takes the palette of the sprite before it
    // The picture's bytes in the file, cut at its end (none for a link).
    uint64_t pictureAt, pictureSize;
    uint64_t nextAt; // where the following subheader starts
};

// The words of a 512-byte header (at least its first 33 bytes).
void Sff1_ReadHeader(const uint8_t *header, Sff1Header *out);
// The 32 bytes of a subheader.
void Sff1_ReadSubheader(const uint8_t *sub, SffV1Subheader *out);

// Where the first subheader lies.
uint64_t Sff1_FirstSubfile(const Sff1Header &header, const Sff1Rules &rules);
// The most subfiles a file of fileSize bytes has room for (each takes at least its subheader):
// a header announcing more is refused, or read as far as the room goes, before anything is made
// for them.
uint64_t Sff1_MostSubfiles(uint64_t fileSize, const Sff1Rules &rules);
// The subfile whose subheader `sub` lies at `at` of a file of fileSize bytes (at + 32 <=
// fileSize).
void Sff1_ReadSubfile(const uint8_t *sub, uint64_t at, uint64_t fileSize, const Sff1Rules &rules,
                      Sff1Subfile *out);

// The walk from subfile to subfile. A damaged "next" offset can name a subfile read before (the
// walk would read it again as often as the count allows) or lay the subfiles over one another
// (each picture read again with the ones after it): the walk takes each subfile once, and all of
// them together no more bytes than the file has room for. A subfile takes its subheader and its
// picture's bytes, as many as both the length says and the program reads (a link none).
enum Sff1ChainStep {
    SFF1_CHAIN_OK,
    SFF1_CHAIN_AGAIN,    // the subfile was read before: the chain goes round
    SFF1_CHAIN_TOO_LONG, // the subfiles take more bytes than the file has room for
};
struct Sff1Chain {
    std::unordered_map<uint64_t, uint32_t> read; // where each subfile read starts, and its index
    uint64_t bytes = 0;                          // what the subfiles read take
    uint64_t room = 0;
    uint32_t count = 0;   // subfiles read
    uint32_t earlier = 0; // SFF1_CHAIN_AGAIN: the index of the subfile read before at that place
};
// A walk over a file of fileSize bytes.
void Sff1_ChainStart(Sff1Chain *chain, uint64_t fileSize, const Sff1Rules &rules);
// Takes the next subfile of the walk (Sff1ChainStep); a step that is not SFF1_CHAIN_OK ends it.
int Sff1_ChainVisit(Sff1Chain *chain, const Sff1Subfile &subfile);

#endif
