#pragma once

// Exceptions of the image core. Each carries the system's own English text,
// which the host shows in a message box and teskcli prints on standard error.

#include <stdexcept>
#include <string>

// The general error (Delphi's Exception).
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A file or image whose content cannot be used ("Bitmap image is not valid").
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// An operation the image cannot do ("Scan line index out of range").
class EInvalidGraphicOperation : public Exception {
 public:
  using Exception::Exception;
};

// The platform could not give a handle, context or rows.
class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};

// A stream that ended early or could not be written.
class EReadError : public Exception {
 public:
  using Exception::Exception;
};

class EWriteError : public Exception {
 public:
  using Exception::Exception;
};

// A file that could not be opened or created.
class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};

inline const char* const SInvalidBitmap = "Bitmap image is not valid";
inline const char* const SScanLine = "Scan line index out of range";
inline const char* const SInvalidPixelFormat = "Invalid pixel format";
inline const char* const SFailedToMapFile = "Failed to map file";
inline const char* const SFailedToOpen = "Failed to open ";
inline const char* const SOutOfResources = "Out of system resources";
inline const char* const SReadError = "Stream read error";
inline const char* const SWriteError = "Stream write error";

// The system's text followed by the reason the operating system gave and the
// file or folder concerned, so a message says what went wrong where:
// "Stream write error: no space left on device (/home/ann/x.bmp)".
std::string WithReason(const std::string& text, int error, const std::string& path);
