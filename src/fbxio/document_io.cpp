/*
 * Turns bytes or files into a Document and back, choosing between the binary and the ASCII form.
 * Loading reads the whole file into a shared buffer and hands ReadDocument both a view of it and
 * its ownership, so arrays can go on pointing into the bytes. Saving serialises in memory first,
 * writes a temporary file beside the target and swaps it in through ReplaceWith. Failures come
 * back as false with a reason in `error`, and the exceptions caught here are turned into the same
 * form.
 */
#include "fbxio/document_io.h"

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

#include "fbxio/binary_format.h"
#include "platform/paths.h"

namespace KSVodoRoviv::fbx {

namespace {

// Paths are UTF-8 on every platform; the path type widens them where the system needs it.
std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// A missing header or EncryptionType record counts as unprotected; only a first value that reads
// as a non-zero integer marks the file as protected.
bool IsProtected(const Document& doc) {
  const Node* header = doc.Find("FBXHeaderExtension");
  const Node* encryption = header != nullptr ? header->Child("EncryptionType") : nullptr;
  return encryption != nullptr && encryption->First().AsInt() != 0;
}

// Shared by the ".part" and ".old" names; the atomic increment gives saves running at once in this
// process different suffixes.
std::atomic<unsigned> gTemporaryCounter{0};

// Puts the finished file in place of the target. Some systems refuse to
// rename over an existing file; there the old file is moved aside first and
// put back when the new one cannot take its place. Only a file is replaced.
bool ReplaceWith(const std::filesystem::path& finished, const std::filesystem::path& target) {
  std::error_code ec;
  std::filesystem::rename(finished, target, ec);
  if (!ec) return true;
  if (!std::filesystem::is_regular_file(target, ec)) return false;
  std::filesystem::path aside = target;
  aside += ".old" + std::to_string(gTemporaryCounter.fetch_add(1));
  std::filesystem::rename(target, aside, ec);
  if (ec) return false;
  // Until this rename succeeds nothing stands under the target's name, so a failure has to bring
  // the old file back.
  std::filesystem::rename(finished, target, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::rename(aside, target, ignored);
    return false;
  }
  // The new file is in place by now, so failing to remove the old one does not fail the save.
  std::filesystem::remove(aside, ec);
  return true;
}

}  // namespace

bool ReadDocument(std::span<const std::uint8_t> bytes, Document& out, std::string& error,
                  const DocumentLimits& limits, std::shared_ptr<const void> owner) {
  try {
    // The size must cover the whole magic although only its first kMagicWordsSize bytes are
    // compared; anything shorter or different goes to the ASCII reader.
    const bool binaryForm =
        bytes.size() >= binary::kMagic.size() &&
        std::memcmp(bytes.data(), binary::kMagic.data(), binary::kMagicWordsSize) == 0;
    const bool ok = binaryForm ? ReadBinaryDocument(bytes, out, error, limits, std::move(owner))
                               : ReadAsciiDocument(bytes, out, error, limits);
    if (!ok) return false;
    // This can only be asked after parsing, since the mark is itself a record of the document;
    // `out` is already filled when the file is refused.
    if (IsProtected(out)) {
      error = "password-protected FBX files are not supported";
      return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    error = "out of memory while reading the file";
    return false;
  } catch (const std::length_error&) {
    error = "file asks for more memory than can be had";
    return false;
  }
}

namespace {

// A file's bytes, read without first filling the buffer with zeros.
struct FileBuffer {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
};

bool ReadWholeFile(const std::string& utf8Path, FileBuffer& out, std::string& error) try {
  error = platform::FilePathRefusal(utf8Path, platform::PathText::Utf8);
  if (!error.empty()) return false;
  std::error_code ec;
  const std::filesystem::path path = PathOf(utf8Path);
  const auto size = std::filesystem::file_size(path, ec);
  std::ifstream file(path, std::ios::binary);
  if (ec || !file) {
    error = "cannot open \"" + utf8Path + "\"";
    return false;
  }
  out.size = static_cast<std::size_t>(size);
  // Plain new[] leaves the bytes uninitialised, and nothrow gives null instead of an exception, so
  // a file too big for memory gets its own message. An empty file still gets one byte.
  out.bytes.reset(new (std::nothrow) std::uint8_t[out.size == 0 ? 1 : out.size]);
  if (!out.bytes) {
    error = "file is too large to read";
    return false;
  }
  file.read(reinterpret_cast<char*>(out.bytes.get()), static_cast<std::streamsize>(out.size));
  // A file that shrank after its size was taken comes up short here.
  if (static_cast<std::size_t>(file.gcount()) != out.size) {
    error = "cannot read \"" + utf8Path + "\"";
    return false;
  }
  return true;
} catch (const std::exception&) {
  error = "cannot read \"" + utf8Path + "\"";
  return false;
}

}  // namespace

bool ReadFileBytes(const std::string& utf8Path, std::vector<std::uint8_t>& out,
                   std::string& error) {
  FileBuffer buffer;
  if (!ReadWholeFile(utf8Path, buffer, error)) return false;
  try {
    out.assign(buffer.bytes.get(), buffer.bytes.get() + buffer.size);
  } catch (const std::exception&) {
    error = "file is too large to read";
    return false;
  }
  return true;
}

bool LoadDocumentFile(const std::string& utf8Path, Document& out, std::string& error,
                      const DocumentLimits& limits, bool* opened) {
  auto buffer = std::make_shared<FileBuffer>();
  if (opened != nullptr) *opened = false;
  if (!ReadWholeFile(utf8Path, *buffer, error)) return false;
  if (opened != nullptr) *opened = true;
  // The view is taken before `buffer` is moved from; moving the shared_ptr passes on ownership
  // without relocating the bytes.
  const std::span<const std::uint8_t> view(buffer->bytes.get(), buffer->size);
  return ReadDocument(view, out, error, limits, std::move(buffer));
}

bool SaveDocumentFile(const Document& doc, const std::string& utf8Path, DocumentFormat format,
                      std::string& error) {
  try {
    std::vector<std::uint8_t> binaryBytes;
    std::string asciiText;
    const char* data = nullptr;
    std::size_t size = 0;
    // Serialising comes before any work on the path, so a document the writer refuses leaves the
    // disk untouched.
    if (format == DocumentFormat::Binary) {
      if (!WriteBinaryDocument(doc, binaryBytes, error)) return false;
      data = reinterpret_cast<const char*>(binaryBytes.data());
      size = binaryBytes.size();
    } else {
      if (!WriteAsciiDocument(doc, asciiText, error)) return false;
      data = asciiText.data();
      size = asciiText.size();
    }
    error = platform::FilePathRefusal(utf8Path, platform::PathText::Utf8);
    if (!error.empty()) return false;
    // Through a link, the file it names is the one replaced; the link stays.
    const std::filesystem::path target =
        PathOf(platform::LinkedFile(utf8Path, platform::PathText::Utf8));
    std::filesystem::path temporary = target;
    temporary += ".part" + std::to_string(gTemporaryCounter.fetch_add(1));
    {
      std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
      if (!file) {
        error = "cannot create \"" + utf8Path + "\"";
        return false;
      }
      file.write(data, static_cast<std::streamsize>(size));
      // Closing flushes what is still buffered, so the check below also sees late write errors,
      // and no handle is open during the rename.
      file.close();
      if (!file) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        error = "cannot write \"" + utf8Path + "\"";
        return false;
      }
    }
    if (!ReplaceWith(temporary, target)) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      error = "cannot replace \"" + utf8Path + "\"";
      return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    error = "out of memory while writing the file";
    return false;
  } catch (const std::exception&) {
    error = "cannot write \"" + utf8Path + "\"";
    return false;
  }
}

}  // namespace KSVodoRoviv::fbx
