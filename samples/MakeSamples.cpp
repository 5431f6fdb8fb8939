// make_samples DIR: writes the sample images of samples/ into DIR.
//
// The pictures are drawn from formulas, so they can be regenerated exactly and
// nobody's photograph ends up in the repository. Each one is chosen for what it
// shows: sharp edges, thin lines and single bright points reveal what blur and
// restoration do; colour bars and ramps reveal channel and depth conversions.

#include "Biggraphics/Biggraphics.h"
#include "Biggraphics/GSIImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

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


uint16_t ClampWord(double value) {
  return static_cast<uint16_t>(std::clamp(std::lround(value), 0L, 65535L));
}

// 320 × 256 gray of 16 bits: a ramp over nearly the whole range, shapes at
// both ends of it, a Siemens star and a bar pattern whose period shrinks from
// 16 to 2 pixels (the resolution wedges), and a patch whose steps of 16 levels
// only a 16-bit window shows, since they all fall within one 8-bit gray.
void DrawScene16(TBigBitmap& image) {
  const int width = 320, height = 256;
  NewImage(image, pf16bit, width, height);
  // The top eight of the sixteen bits are shown as gray.
  image.SetBitMask(0xFF00);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint16_t*>(image.GetScanline(y));
    for (int x = 0; x < width; ++x) {
      // Left to right from 1000 to 64000, a little brighter towards the top.
      double value = 1000.0 + 63000.0 * x / (width - 1) * (0.9 + 0.1 * (height - 1 - y) / (height - 1));

      // A dark disc on the bright side and a bright square on the dark side.
      double dx = x - 250.0, dy = y - 48.0;
      if (dx * dx + dy * dy <= 26.0 * 26.0) value = 300.0;
      if (x >= 20 && x < 70 && y >= 22 && y < 72) value = 65200.0;
      // A triangle with two slanted edges, mid-gray.
      if (y >= 24 && y < 72 && std::abs(x - 140) <= (y - 24) / 2) value = 32768.0;

      // Siemens star: 24 spokes around (160, 124), radius 40.
      double sx = x - 160.0, sy = y - 124.0;
      double radius = std::sqrt(sx * sx + sy * sy);
      if (radius <= 40.0) {
        double angle = std::atan2(sy, sx);
        value = std::sin(12.0 * angle) >= 0.0 ? 60000.0 : 5000.0;
      }

      // Bars whose period falls from 16 to 2 pixels left to right.
      if (y >= 180 && y < 220 && x >= 16 && x < 304) {
        double t = (x - 16) / 288.0;
        // The phase is the integral of the frequency, which rises linearly.
        double phase = 288.0 * (t / 16.0 + t * t * (1.0 / 2.0 - 1.0 / 16.0) / 2.0);
        value = std::fmod(phase, 1.0) < 0.5 ? 58000.0 : 8000.0;
      }

      // Sixteen steps of 16 levels each, from 30000: one 8-bit gray.
      if (y >= 232 && y < 250 && x >= 32 && x < 288) value = 30000.0 + 16.0 * ((x - 32) / 16);

      // Single points at both ends of the range.
      if ((x == 240 && y == 40) || (x == 60 && y == 30)) value = (x == 240) ? 65535.0 : 0.0;

      row[x] = ClampWord(value);
    }
  }
}

// The sharp picture behind blurred8.bmp, in levels 0 … 255: lines of short
// bars like words of text, and discs of several sizes.
std::vector<double> SharpTextScene(int width, int height) {
  std::vector<double> scene(static_cast<size_t>(width) * height, 40.0);
  auto at = [&](int x, int y) -> double& { return scene[static_cast<size_t>(y) * width + x]; };

  // "Words": bars of varied length and stroke height on a dark page, their
  // lengths from a fixed little generator so the file never changes.
  uint32_t state = 12345;
  auto next = [&state](int range) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<uint32_t>(range));
  };
  for (int line = 0; line < 7; ++line) {
    int top = 14 + line * 18;
    int stroke = 3 + line % 3 * 2;  // 3, 5 or 7 pixels high
    int x = 12;
    while (true) {
      int length = 6 + next(28);
      if (x + length > width - 12) break;
      for (int y = top; y < top + stroke; ++y)
        for (int i = x; i < x + length; ++i) at(i, y) = 225.0;
      // Letter gaps: one-pixel breaks inside longer words.
      for (int gap = x + 5; gap < x + length - 2; gap += 5 + next(4))
        for (int y = top; y < top + stroke; ++y) at(gap, y) = 40.0;
      x += length + 4 + next(6);
    }
  }
  // Discs of radius 2 to 24 along the bottom, bright and dark.
  const struct {
    double X, Y, Radius, Level;
  } discs[] = {{24, 176, 2, 250}, {44, 176, 4, 250},    {72, 178, 8, 250},   {116, 182, 14, 250},
               {180, 192, 24, 250}, {40, 222, 12, 110}, {100, 226, 18, 5}, {228, 228, 6, 200}};
  for (const auto& disc : discs)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        double dx = x - disc.X, dy = y - disc.Y;
        if (dx * dx + dy * dy <= disc.Radius * disc.Radius) at(x, y) = disc.Level;
      }
  return scene;
}

// Mirrors an index into 0 … size − 1 (the edge pixel is not repeated), the
// way the restoration extends an image beyond its edges.
int Mirror(int i, int size) {
  while (i < 0 || i >= size) i = i < 0 ? -i : 2 * (size - 1) - i;
  return i;
}

// Gaussian blur of standard deviation `sigma` pixels, rows then columns, with
// the picture mirrored at its edges.
std::vector<double> GaussianBlur(const std::vector<double>& scene, int width, int height, double sigma) {
  const int reach = static_cast<int>(std::ceil(4.0 * sigma));
  std::vector<double> kernel(2 * static_cast<size_t>(reach) + 1);
  double sum = 0.0;
  for (int i = -reach; i <= reach; ++i) sum += kernel[static_cast<size_t>(i + reach)] = std::exp(-i * i / (2 * sigma * sigma));
  for (double& k : kernel) k /= sum;

  std::vector<double> rows(scene.size()), out(scene.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double v = 0.0;
      for (int i = -reach; i <= reach; ++i)
        v += kernel[static_cast<size_t>(i + reach)] * scene[static_cast<size_t>(y) * width + Mirror(x + i, width)];
      rows[static_cast<size_t>(y) * width + x] = v;
    }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double v = 0.0;
      for (int i = -reach; i <= reach; ++i)
        v += kernel[static_cast<size_t>(i + reach)] * rows[static_cast<size_t>(Mirror(y + i, height)) * width + x];
      out[static_cast<size_t>(y) * width + x] = v;
    }
  return out;
}

// 256 × 256 gray: the text-like scene blurred by a Gaussian of σ = 2 pixels,
// a picture to restore.
void DrawBlurred8(TBigBitmap& image) {
  const int size = 256;
  NewImage(image, pf8bit, size, size);
  image.SetPalette(CreateGrayPalette());
  std::vector<double> blurred = GaussianBlur(SharpTextScene(size, size), size, size, 2.0);
  for (int y = 0; y < size; ++y) {
    uint8_t* row = image.GetScanline(y);
    for (int x = 0; x < size; ++x) row[x] = ClampByte(blurred[static_cast<size_t>(y) * size + x]);
  }
}

// 256 × 256 colour: three overlapping discs of red, green and blue that add
// up to their mixtures and white, over a vertical ramp from dark blue to dark
// red; along the bottom a hue sweep that darkens downwards.
void DrawScene24(TBigBitmap& image) {
  const int size = 256;
  NewImage(image, pf24bit, size, size);
  const struct {
    double X, Y;
    int Channel;  // 0 red, 1 green, 2 blue
  } discs[] = {{104, 80, 0}, {152, 80, 1}, {128, 122, 2}};
  for (int y = 0; y < size; ++y) {
    uint8_t* row = image.GetScanline(y);
    for (int x = 0; x < size; ++x) {
      double rgb[3] = {60.0 * y / (size - 1), 0.0, 60.0 * (size - 1 - y) / (size - 1)};
      bool inDisc = false;
      for (const auto& disc : discs) {
        double dx = x - disc.X, dy = y - disc.Y;
        if (dx * dx + dy * dy <= 46.0 * 46.0) {
          if (!inDisc) rgb[0] = rgb[1] = rgb[2] = 0.0;
          inDisc = true;
          rgb[disc.Channel] = 255.0;
        }
      }
      // A small disc with a soft edge: a radial gradient of orange.
      double ox = x - 216.0, oy = y - 30.0;
      double o = std::sqrt(ox * ox + oy * oy);
      if (o < 24.0) {
        double w = std::clamp((24.0 - o) / 10.0, 0.0, 1.0);
        rgb[0] = rgb[0] * (1 - w) + 255.0 * w;
        rgb[1] = rgb[1] * (1 - w) + 140.0 * w;
        rgb[2] = rgb[2] * (1 - w);
      }
      uint8_t red = ClampByte(rgb[0]), green = ClampByte(rgb[1]), blue = ClampByte(rgb[2]);
      if (y >= 192) {
        Hue(static_cast<double>(x) / size, red, green, blue);
        double shade = 1.0 - (y - 192) / 63.0 * 0.8;
        red = ClampByte(red * shade);
        green = ClampByte(green * shade);
        blue = ClampByte(blue * shade);
      }
      row[3 * x] = blue;
      row[3 * x + 1] = green;
      row[3 * x + 2] = red;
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
    const char* Comment;  // GSI files only; null for the BMP files
  } const samples[] = {
      {"gradient8.bmp", DrawGradient8, nullptr},
      {"colour24.bmp", DrawColour24, nullptr},
      {"checker1.bmp", DrawChecker1, nullptr},
      {"scene16.gsi", DrawScene16,
       "Tesk test scene, 16 bits: ramp 1000-64000, shapes, Siemens star, bars of period 16 to 2 px, "
       "steps of 16 levels from 30000"},
      {"blurred8.bmp", DrawBlurred8, nullptr},
      {"scene24.bmp", DrawScene24, nullptr},
  };
  for (const auto& sample : samples) {
    std::string path = folder + sample.Name;
    try {
      std::unique_ptr<TBigBitmap> image;
      if (sample.Comment) {
        auto gsi = std::make_unique<TGSIImage>();
        gsi->SetComment(sample.Comment);
        image = std::move(gsi);
      } else {
        image = std::make_unique<TBigBitmap>();
      }
      sample.Draw(*image);
      image->SaveToFile(path);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "make_samples: %s: %s\n", path.c_str(), error.what());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
