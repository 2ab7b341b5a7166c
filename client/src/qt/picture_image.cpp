/*
 * Converts a board picture of four bytes per pixel into a QImage; the copy leaves the image owning
 * its own pixels, not the picture's buffer.
 */
#include <client/qt/picture_image.h>

namespace client {

QImage to_qimage(const board::Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0) return {};
  return QImage(picture.rgba.data(), picture.width, picture.height, picture.width * 4,
                QImage::Format_RGBA8888)
      .copy();
}

}  // namespace client
