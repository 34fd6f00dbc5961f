// Multi-byte fields of picture files, written byte by byte so that a file is
// the same whatever the byte order of the machine. A BMP file's fields are
// little-endian (least significant byte first), a PNG file's big-endian
// (most significant first). Each helper writes the low bytes of `v` at
// `out` and returns the position just past them.
#ifndef PLOTMERE_ENGINE_PICTURE_BYTE_ORDER_H_
#define PLOTMERE_ENGINE_PICTURE_BYTE_ORDER_H_

#include <stdint.h>

namespace plotmere {

/// The low 2 bytes of `v`, least significant first.
inline uint8_t* PutLittle16(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
  return out + 2;
}

/// The 4 bytes of `v`, least significant first.
inline uint8_t* PutLittle32(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
  out[2] = static_cast<uint8_t>(v >> 16);
  out[3] = static_cast<uint8_t>(v >> 24);
  return out + 4;
}

/// The 4 bytes of `v`, most significant first.
inline uint8_t* PutBig32(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v >> 24);
  out[1] = static_cast<uint8_t>(v >> 16);
  out[2] = static_cast<uint8_t>(v >> 8);
  out[3] = static_cast<uint8_t>(v);
  return out + 4;
}

}  // namespace plotmere

#endif  // PLOTMERE_ENGINE_PICTURE_BYTE_ORDER_H_
