// JPEG through libjpeg: decoding to 32-bit pixels and encoding at a quality.
// libjpeg reports fatal errors through error_exit, which jumps back here; only
// objects built before the jump point live across it.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

// jpeglib.h uses size_t and FILE without including their headers.
#include <jpeglib.h>

#include "zshared/foundation/pictures/picture_kit.h"

namespace tqr::pictkit {

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr, int) {}

// Returns an empty text on success, else libjpeg's message.
std::string DecodeInto(Bytes data, Bitmap& out) {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return err.message[0] ? err.message : "JPEG decoding failed";
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&cinfo);
    return "CMYK JPEG pictures are not supported";
  }
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_calc_output_dimensions(&cinfo);
  if (cinfo.output_width == 0 || cinfo.output_height == 0 ||
      uint64_t(cinfo.output_width) * cinfo.output_height > kMaxPixels) {
    jpeg_destroy_decompress(&cinfo);
    return "JPEG picture size out of range";
  }
  out.width = cinfo.output_width;
  out.height = cinfo.output_height;
  out.pixels.assign(size_t(out.width) * out.height * 4, 0);
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.row(cinfo.output_scanline);
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return {};
}

std::string EncodeInto(const Bitmap& bmp, int quality, unsigned char*& buffer, unsigned long& size) {
  jpeg_compress_struct cinfo{};
  ErrorManager err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return err.message[0] ? err.message : "JPEG encoding failed";
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = bmp.width;
  cinfo.image_height = bmp.height;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRA;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality < 0 ? 0 : quality > 100 ? 100 : quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(bmp.row(cinfo.next_scanline));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return {};
}

}  // namespace

Bitmap DecodeJpeg(Bytes data) {
  Bitmap out;
  std::string error = DecodeInto(data, out);
  if (!error.empty()) throw KitError(BadFormat, error);
  out.hasAlpha = false;
  return out;
}

std::vector<uint8_t> EncodeJpeg(const Bitmap& bmp, int quality) {
  if (bmp.pixels.empty()) throw KitError(EncodeFailed, "empty picture");
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::string error = EncodeInto(bmp, quality, buffer, size);
  std::vector<uint8_t> out;
  if (error.empty() && buffer) out.assign(buffer, buffer + size);
  std::free(buffer);
  if (!error.empty()) throw KitError(EncodeFailed, error);
  return out;
}

}  // namespace tqr::pictkit
