// PNG decoding through libpng's simplified reader.
#include <png.h>

#include "zshared/foundation/pictures/picture_kit.h"

namespace tqr::pictkit {

Bitmap DecodePng(Bytes data) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
    throw KitError(BadFormat, image.message);
  const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  if (image.width == 0 || image.height == 0 || uint64_t(image.width) * image.height > kMaxPixels) {
    png_image_free(&image);
    throw KitError(NoMemory, "PNG picture size out of range");
  }
  image.format = PNG_FORMAT_BGRA;
  Bitmap out(image.width, image.height, alpha);
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), int(out.rowBytes()), nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    throw KitError(BadFormat, message);
  }
  return out;
}

}  // namespace tqr::pictkit
