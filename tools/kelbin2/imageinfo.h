// kelbin2: reading the header of a PCX or PNG image without decoding it.
#ifndef TOOLS_KELBIN2_IMAGEINFO_H
#define TOOLS_KELBIN2_IMAGEINFO_H

struct ImageInfo {
    int width;
    int height;
    int bpp;       // bits per pixel of the picture as stored
    int supported; // 1 when the builder can take the picture as a sprite
};

// 0 when the header of a PCX or PNG file was read into info, -1 when the file
// cannot be opened or its header cannot be read.
int Image_ReadInfo(const char *path, ImageInfo *info);

#endif
