// The director's statistics glyphs: a 256 x 32 RGBA PNG holding '.', '/', '0' ... '9' in
// 12-pixel cells from the left, generated at build time by tools/fps_image.
#ifndef FENNEC_CCFPSIMAGES_H
#define FENNEC_CCFPSIMAGES_H

extern unsigned char cc_fps_images_png[];
unsigned int cc_fps_images_len(void);

namespace fennec {

// Hands out the embedded PNG and its length (the image stays owned by the program).
void getFPSImageData(unsigned char** datapointer, unsigned int* length);

} // namespace fennec

#endif
