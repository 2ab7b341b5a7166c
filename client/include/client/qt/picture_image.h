#pragma once
// The decoded pictures of the board library as Qt images.
#include <board/picture.h>

#include <QImage>

namespace client {

// A copy that owns its pixels; a null image for an empty picture.
QImage to_qimage(const board::Picture& picture);

}  // namespace client
