// make_samples DIR: writes the sample images of samples/ into DIR.
//
// The pictures are drawn from formulas, so they can be regenerated exactly and
// nobody's photograph ends up in the repository. Each one is chosen for what it
// shows: sharp edges, thin lines and single bright points reveal what blur and
// restoration do; colour bars and ramps reveal channel and depth conversions.

#include "Biggraphics/Biggraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

namespace {

TBigBitmap& NewImage(TBigBitmap& image, TPixelFormat format, int width, int height) {
  image.SetPixelFormat(format);
  image.SetWidth(width);
  image.SetHeight(height);
  return image;
}

uint8_t ClampByte(double value) {
  return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// 256 × 256 gray: a soft diagonal ramp with a vignette, under shapes with hard
// edges, lines one to four pixels wide and isolated points, so a blur and its
// restoration are easy to judge by eye.
void DrawGradient8(TBigBitmap& image) {
  const int size = 256;
  NewImage(image, pf8bit, size, size);
  image.SetPalette(CreateGrayPalette());
  for (int y = 0; y < size; ++y) {
    uint8_t* row = image.GetScanline(y);
    for (int x = 0; x < size; ++x) {
      double dx = x - 127.5, dy = y - 127.5;
      double ramp = 50.0 + 130.0 * (x + y) / (2.0 * (size - 1));
      double vignette = 1.0 - 0.35 * (dx * dx + dy * dy) / (2 * 127.5 * 127.5);
      double value = ramp * vignette + 25.0;

      // A bright disc and a dark square with hard edges.
      double cx = x - 78.0, cy = y - 80.0;
      if (cx * cx + cy * cy <= 34.0 * 34.0) value = 235.0;
      if (x >= 148 && x < 208 && y >= 56 && y < 116) value = 18.0;
      // A ring inside the square: a thin curved edge on a dark field.
      double rx = x - 178.0, ry = y - 86.0;
      double r = std::sqrt(rx * rx + ry * ry);
      if (r >= 17.0 && r < 20.0) value = 200.0;

      // Bars of width 1, 2, 3 and 4 pixels, each with a gap of its own width.
      if (y >= 150 && y < 200) {
        int start = 24;
        for (int width = 1; width <= 4; ++width) {
          for (int bar = 0; bar < 4; ++bar) {
            int left = start + 2 * width * bar;
            if (x >= left && x < left + width) value = 245.0;
          }
          start += 8 * width + 10;
        }
      }
      // A thin diagonal line and a triangle with one slanted edge.
      if (y >= 140 && y < 236 && std::abs((x - 150) - (y - 140)) == 0) value = 250.0;
      if (y >= 206 && y < 246 && x >= 24 && x < 24 + (y - 206) * 2) value = 10.0;
      // Single bright points on the dark square, where a point-spread
      // function shows itself directly.
      if ((x == 160 && y == 66) || (x == 196 && y == 104)) value = 255.0;

      row[x] = ClampByte(value);
    }
  }
}

// Full-saturation colour of hue h in [0, 1).
void Hue(double h, uint8_t& red, uint8_t& green, uint8_t& blue) {
  auto channel = [h](double offset) {
    double t = std::fmod(h + offset, 1.0) * 6.0;
    double v = std::clamp(std::abs(t - 3.0) - 1.0, 0.0, 1.0);
    return ClampByte(255.0 * v);
  };
  red = channel(0.0);
  green = channel(2.0 / 3.0);
  blue = channel(1.0 / 3.0);
}

// 256 × 192 colour: the eight classic bars, a hue sweep and a gray ramp.
void DrawColour24(TBigBitmap& image) {
  const int width = 256, height = 192;
  NewImage(image, pf24bit, width, height);
  static const uint8_t bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                     {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
  for (int y = 0; y < height; ++y) {
    uint8_t* row = image.GetScanline(y);
    for (int x = 0; x < width; ++x) {
      uint8_t red, green, blue;
      if (y < 96) {
        const uint8_t* bar = bars[x * 8 / width];
        red = bar[0];
        green = bar[1];
        blue = bar[2];
      } else if (y < 144) {
        Hue(static_cast<double>(x) / width, red, green, blue);
        // Fade towards white downwards, so saturation varies too.
        double fade = (y - 96) / 47.0 * 0.6;
        red = ClampByte(red + (255 - red) * fade);
        green = ClampByte(green + (255 - green) * fade);
        blue = ClampByte(blue + (255 - blue) * fade);
      } else {
        red = green = blue = static_cast<uint8_t>(x);
      }
      // Stored blue, green, red.
      row[3 * x] = blue;
      row[3 * x + 1] = green;
      row[3 * x + 2] = red;
    }
  }
}

// 128 × 128 black and white: 16-pixel squares, white in the top-left corner.
void DrawChecker1(TBigBitmap& image) {
  const int size = 128, square = 16;
  NewImage(image, pf1bit, size, size);
  for (int y = 0; y < size; ++y) {
    uint8_t* row = image.GetScanline(y);
    std::fill(row, row + size / 8, 0);
    for (int x = 0; x < size; ++x) {
      bool white = (x / square + y / square) % 2 == 0;
      if (white) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples DIR\n");
    return 2;
  }
  std::string folder = argv[1];
  if (!folder.empty() && folder.back() != '/') folder += '/';
  struct {
    const char* Name;
    void (*Draw)(TBigBitmap&);
  } const samples[] = {
      {"gradient8.bmp", DrawGradient8},
      {"colour24.bmp", DrawColour24},
      {"checker1.bmp", DrawChecker1},
  };
  for (const auto& sample : samples) {
    std::string path = folder + sample.Name;
    try {
      TBigBitmap image;
      sample.Draw(image);
      image.SaveToFile(path);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "make_samples: %s: %s\n", path.c_str(), error.what());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
