#pragma once

// Image files by extension, the way the host's Open and Save commands decide:
// the extension alone (compared without regard to case) picks the reader or the
// writer. The host, every command of teskcli and the plug-ins that read image
// files load and save through here, so a format added to this table reaches all
// of them at once.

#include "FileNames.h"

#include "Biggraphics/Biggraphics.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class TImageFileFormat { Bmp, Gsi, Tiff, Jpeg, Raw };

struct TImageFileKind {
  std::string Extension;    // lower case, with the dot: ".bmp"
  TImageFileFormat Format;
  std::string Name;         // as `info` prints it: "bmp"
  bool Available;           // false: known to the host, not yet readable here
};

// Every extension the host opens and saves, in the host's order.
const std::vector<TImageFileKind>& ImageFileKinds();

// Whether the host opens files with this extension, given in upper case with
// its dot (".TIFF"); one of the extensions of ImageFileKinds.
bool OpenableExtension(const std::string& upperExtension);

// The kind for the file's extension. Raises Exception "Unsupported file
// format: EXT" for an extension the host does not know or this build cannot
// handle yet.
const TImageFileKind& ImageFileKindOf(const std::string& fileName);

// What loading a file yields. Later formats add their own fields here (GSI's
// logical size and data format, TIFF's black plane).
struct TImageFile {
  const TImageFileKind* Kind = nullptr;
  std::unique_ptr<TBigBitmap> Bitmap;  // a TGSIImage for GSI files
  std::unique_ptr<TBigBitmap> BlackChannel;  // the black plane of a CMYK TIFF file
  bool BigTiff = false;                      // a TIFF file in the BigTIFF layout
  std::optional<int> Quality;                // the estimated quality of a JPEG file
  std::string Comment;                 // the file's own comment
  // The file stores how its 16-bit image is shown (a GSI file's mask, the
  // mask this system's TIFF writer puts into the description).
  bool DisplayStored = false;
  // The comment the host's new window would carry: the file's comment for
  // GSI files, else the file name without its folder.
  std::string WindowComment;
};

// Settings a writer may use; a format ignores what it cannot store.
struct TSaveOptions {
  std::optional<int> Quality;          // JPEG, 1 … 100 (50 when not given, as the host's dialog starts)
  std::optional<std::string> Comment;  // GSI comment, TIFF description
  // The black plane of a CMYK picture: TIFF files are then written as CMYK and
  // RAW files as red, green, blue, K; other formats take the colour image alone.
  const TBigBitmap* BlackChannel = nullptr;
  // The writer's progress event (may be empty).
  TProgressEvent Progress;
};

// What a RAW file cannot say about itself.
struct TRawOptions {
  int Width = 0;
  int Height = 0;
  int Bits = 0;    // 1, 8, 12, 16, 24 or 32
  int Header = 0;  // bytes before the rows; the rows end the file anyway
  bool BigEndian = false;  // 12- and 16-bit samples most significant byte first
};

// Raised for a RAW file loaded without TRawOptions: its rows cannot be read
// without the size and depth, which each front end asks for in its own way.
class ERawNeedsOptions : public Exception {
 public:
  ERawNeedsOptions() : Exception("RAW files need their width, height and depth") {}
};

struct TLoadOptions {
  std::optional<TRawOptions> Raw;
  // The reader's progress event (may be empty).
  TProgressEvent Progress;
};

inline const char* const SHoldsNoImage = " holds no image";
// What the host and the file plug-ins say of a name whose extension they do not read.
inline const char* const SUnsupportedExtension = "Unssaportible Format";

// Loads the file as the host's Open does: BMP, TIFF and JPEG images of 8 and
// 16 bits get the 256-level gray palette; GSI files keep their comment, logical
// size and data format; TIFF files their description and black plane; RAW
// files need the options (ERawNeedsOptions without them). Raises the reader's exceptions (EFOpenError,
// EInvalidGraphic …), the unsupported-format Exception, and Exception
// "<name> holds no image" for a file whose image has no pixels (an empty file).
TImageFile LoadImageFile(const std::string& fileName, const TLoadOptions& options = {});

// Writes `bitmap` in the format of the file's extension, through a temporary
// file that replaces the target only when complete. A GSI file takes the
// comment of the options, else the bitmap's own when it is a TGSIImage; GSI
// holds 1, 8, 16, 24 and 32-bit images ("Unssaportible Format" otherwise). Raises the writer's
// exceptions and the unsupported-format Exception; the target is then as it was.
void SaveImageFile(TBigBitmap& bitmap, const std::string& fileName, const TSaveOptions& options);
