#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fbxio/document.h"

namespace KSVodoRoviv::fbx {

// Each reader fills `out` and returns true, or returns false with a reason in
// `error` and `out` in an unspecified state. Nothing in the file is trusted.
// `owner`, when given, keeps `bytes` alive: arrays then point into them
// instead of copying.
bool ReadBinaryDocument(std::span<const std::uint8_t> bytes, Document& out, std::string& error,
                        const DocumentLimits& limits = {},
                        std::shared_ptr<const void> owner = nullptr);
bool ReadAsciiDocument(std::span<const std::uint8_t> bytes, Document& out, std::string& error,
                       const DocumentLimits& limits = {});
// Tells the form from the first bytes.
bool ReadDocument(std::span<const std::uint8_t> bytes, Document& out, std::string& error,
                  const DocumentLimits& limits = {}, std::shared_ptr<const void> owner = nullptr);

// Writers give version 7.4. The binary writer puts the file id, creation time
// and footer that strict readers check against each other.
bool WriteBinaryDocument(const Document& doc, std::vector<std::uint8_t>& out, std::string& error);
bool WriteAsciiDocument(const Document& doc, std::string& out, std::string& error);

// Files: paths are UTF-8. Saving writes a file beside the target and renames
// it over the target, so a failed save leaves an existing file as it was.
bool ReadFileBytes(const std::string& utf8Path, std::vector<std::uint8_t>& out, std::string& error);
// `opened`, when given, tells a file that could not be read from one whose
// content was refused. Arrays point into the file's bytes instead of copying.
bool LoadDocumentFile(const std::string& utf8Path, Document& out, std::string& error,
                      const DocumentLimits& limits = {}, bool* opened = nullptr);
bool SaveDocumentFile(const Document& doc, const std::string& utf8Path, DocumentFormat format,
                      std::string& error);

inline constexpr std::uint32_t kWriteVersion = 7400;

}  // namespace KSVodoRoviv::fbx
