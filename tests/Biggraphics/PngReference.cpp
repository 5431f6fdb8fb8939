/*
 * Reads and writes PNG files through libpng for tests. Each function keeps its FILE, libpng struct
 * and info struct in a TPngHandles on the stack, so leaving by any throw, including the one after
 * libpng's error handler longjmps back, closes the file and frees the structs. ReadPng asks libpng
 * to turn every colour type and depth into rows of four 8-bit bytes and decodes them straight into
 * the TRgbaImage pixels. WritePng hands the image's rows to libpng as an 8-bit RGBA,
 * non-interlaced picture.
 */
#include "PngReference.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <stdexcept>

namespace {

// Owns what libpng needs, so every way out of a read or write releases it.
struct TPngHandles {
  FILE* File = nullptr;
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  // Selects which libpng destroy function the destructor calls, since read and write structs are
  // freed differently.
  bool Writing = false;

  ~TPngHandles() {
    if (Png != nullptr) {
      if (Writing)
        png_destroy_write_struct(&Png, Info != nullptr ? &Info : nullptr);
      else
        png_destroy_read_struct(&Png, Info != nullptr ? &Info : nullptr, nullptr);
    }
    if (File != nullptr) std::fclose(File);
  }
};

// Warnings about ancillary chunks of the reference files do not matter to a
// pixel comparison.
void IgnoreWarning(png_structp, png_const_charp) {}

}  // namespace

TRgbaImage ReadPng(const std::string& fileName) {
  TPngHandles h;
  h.File = std::fopen(fileName.c_str(), "rb");
  if (h.File == nullptr) throw std::runtime_error("Cannot open PNG " + fileName);
  // With no error function given, libpng's default error handling longjmps to png_jmpbuf, which
  // the setjmp below catches.
  h.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
  if (h.Png == nullptr) throw std::runtime_error("libpng cannot start for " + fileName);
  h.Info = png_create_info_struct(h.Png);
  if (h.Info == nullptr) throw std::runtime_error("libpng cannot start for " + fileName);

  // Declared before setjmp so that a longjmp back here skips no destructor.
  TRgbaImage image;
  std::vector<png_bytep> rows;
  // setjmp returns nonzero only when libpng jumps back after an error; the throw then runs the
  // TPngHandles destructor and frees everything.
  if (setjmp(png_jmpbuf(h.Png))) throw std::runtime_error("Cannot decode PNG " + fileName);

  png_init_io(h.Png, h.File);
  png_read_info(h.Png, h.Info);
  const png_uint_32 width = png_get_image_width(h.Png, h.Info);
  const png_uint_32 height = png_get_image_height(h.Png, h.Info);
  const int depth = png_get_bit_depth(h.Png, h.Info);
  const int colorType = png_get_color_type(h.Png, h.Info);

  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(h.Png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(h.Png);
  // The tRNS check is made before choosing a filler, because a tRNS chunk already supplies the
  // fourth byte as alpha.
  const bool hasTransparency = png_get_valid(h.Png, h.Info, PNG_INFO_tRNS) != 0;
  if (hasTransparency) png_set_tRNS_to_alpha(h.Png);
  // Scaling rounds (v * 255 / 65535); stripping would only drop the low byte.
  if (depth == 16) png_set_scale_16(h.Png);
  if ((colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(h.Png);
  // Only files with no alpha of either kind get a filler byte of 0xFF after each pixel, which
  // makes them fully opaque.
  if ((colorType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTransparency)
    png_set_filler(h.Png, 0xFF, PNG_FILLER_AFTER);
  // Lets png_read_image return complete rows for interlaced files too.
  png_set_interlace_handling(h.Png);
  // Updates the info so that the row size below reflects all requested transformations.
  png_read_update_info(h.Png, h.Info);
  // Each row must be exactly four bytes a pixel to fit the TRgba row it is decoded into; a
  // 10-pixel row must report 40 bytes.
  if (png_get_rowbytes(h.Png, h.Info) != static_cast<size_t>(width) * 4)
    throw std::runtime_error("Unexpected PNG layout in " + fileName);

  image = TRgbaImage(static_cast<int>(width), static_cast<int>(height));
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    rows[y] = reinterpret_cast<png_bytep>(&image.At(0, static_cast<int>(y)));
  png_read_image(h.Png, rows.data());
  png_read_end(h.Png, nullptr);
  return image;
}

void WritePng(const std::string& fileName, const TRgbaImage& image) {
  // The rows are handed to libpng as packed RGBA, which holds only if each TRgba is exactly four
  // bytes.
  static_assert(sizeof(TRgba) == 4);
  TPngHandles h;
  h.Writing = true;
  h.File = std::fopen(fileName.c_str(), "wb");
  if (h.File == nullptr) throw std::runtime_error("Cannot create PNG " + fileName);
  h.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
  if (h.Png == nullptr) throw std::runtime_error("libpng cannot start for " + fileName);
  h.Info = png_create_info_struct(h.Png);
  if (h.Info == nullptr) throw std::runtime_error("libpng cannot start for " + fileName);

  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(h.Png))) throw std::runtime_error("Cannot write PNG " + fileName);

  png_init_io(h.Png, h.File);
  png_set_IHDR(h.Png, h.Info, static_cast<png_uint_32>(image.Width),
               static_cast<png_uint_32>(image.Height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(h.Png, h.Info);
  rows.resize(static_cast<size_t>(image.Height));
  // png_bytep is a non-const pointer, so the const image's rows are cast to fit libpng's row
  // array.
  for (int y = 0; y < image.Height; ++y)
    rows[static_cast<size_t>(y)] =
        reinterpret_cast<png_bytep>(const_cast<TRgba*>(&image.At(0, y)));
  png_write_image(h.Png, rows.data());
  png_write_end(h.Png, nullptr);
}
