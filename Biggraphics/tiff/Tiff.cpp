/*
 * TTiff methods: each load builds a local TFileTiff over a file or a stream and hands it to
 * ReadTiffImage, saving goes to WriteTiff, and Assign adds the comment and black channel to the
 * base copy.
 */
#include "Tiff.h"

#include "Bmp2Tiff.h"
#include "ReadTiff.h"
#include "ReadTiffTags.h"

#include <algorithm>
#include <cstring>

TTiff::TTiff() = default;
TTiff::~TTiff() = default;

void TTiff::Assign(const TBigBitmap* source) {
  const auto* tiff = dynamic_cast<const TTiff*>(source);
  if (tiff == this) return;
  if (tiff != nullptr) {
    // The copy is made before locking; a source without a black channel leaves `black` null, so
    // the swap clears ours.
    std::unique_ptr<TBigBitmap> black;
    if (tiff->KChannel) {
      black = std::make_unique<TBigBitmap>();
      black->Assign(tiff->KChannel.get());
    }
    TBigBitmap::Assign(source);
    {
      // The old black channel leaves after the lock is released: releasing
      // an image takes the lock itself.
      std::lock_guard<std::mutex> lock(BigBitmapImageLock);
      Comment = tiff->Comment;
      KChannel.swap(black);
    }
    return;
  }
  TBigBitmap::Assign(source);
}

void TTiff::LoadFromFile(const std::string& fileName) {
  TFileTiff file;
  file.SetFileName(fileName);
  ReadTiffImage(*this, file);
}

void TTiff::LoadTiffFromStream(TStream& stream, const std::string& name) {
  TFileTiff file;
  file.SetStream(stream, name);
  ReadTiffImage(*this, file);
}

void TTiff::SaveToStream(TStream& stream) { WriteTiff(*this, stream); }

std::string TTiff::GetComment() const {
  // strnlen stops at 380 bytes, since a full buffer has no zero byte.
  return std::string(Comment.data(), strnlen(Comment.data(), Comment.size()));
}

void TTiff::SetComment(const std::string& comment) {
  // Zeroing first ends a shorter new comment where GetComment stops.
  Comment.fill('\0');
  std::memcpy(Comment.data(), comment.data(), std::min(comment.size(), Comment.size()));
}
