// Access to the embedded statistics digits image.
#include "ccFPSImages.h"

namespace fennec {

void getFPSImageData(unsigned char** datapointer, unsigned int* length)
{
    if (datapointer) {
        *datapointer = cc_fps_images_png;
    }
    if (length) {
        *length = cc_fps_images_len();
    }
}

} // namespace fennec
