/*
 * Keeps a sorted map from request path to a view of Brotli-compressed bytes, and decompresses an
 * entry only when read asks for it. add stores the view without copying the bytes. contains and
 * read look a path up exactly, using the transparent comparator so a string_view needs no
 * temporary string. read streams the stored bytes through one decoder into a growing string, so no
 * size has to be stored beside the data.
 */
#include "shell/context/asset_table.h"

#include <brotli/decode.h>

#include <memory>

namespace tovi::shell {

// A second add for the same path replaces the earlier bytes rather than failing.
void AssetTable::add(std::string path, std::string_view brotli_bytes) {
  compressed_.insert_or_assign(std::move(path), brotli_bytes);
}

bool AssetTable::contains(std::string_view path) const { return compressed_.find(path) != compressed_.end(); }

std::vector<std::string> AssetTable::paths() const {
  std::vector<std::string> out;
  for (const auto& [path, bytes] : compressed_) out.push_back(path);
  return out;
}

Result<std::optional<std::string>> AssetTable::read(std::string_view path) const {
  auto it = compressed_.find(path);
  // A missing path is a success holding nullopt, so callers can tell "not found" apart from
  // damaged data.
  if (it == compressed_.end()) return std::optional<std::string>();

  // Streamed, so the decompressed size need not be known in advance.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return unexpected(std::string("cannot create a Brotli decoder"));

  std::string out;
  const auto* next_in = reinterpret_cast<const uint8_t*>(it->second.data());
  size_t available_in = it->second.size();
  for (;;) {
    uint8_t buffer[16384];
    uint8_t* next_out = buffer;
    size_t available_out = sizeof buffer;
    BrotliDecoderResult result =
        BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Each round keeps whatever the decoder produced into the buffer before the result is checked.
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // The decoder stops at the end of its stream, so any input left over is extra bytes after a
      // complete stream.
      if (available_in != 0) return unexpected("asset " + std::string(path) + ": data after the Brotli stream");
      return std::optional<std::string>(std::move(out));
    }
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // All stored bytes were handed over on the first call, so asking for more input means the
    // stream ends early.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
      return unexpected("asset " + std::string(path) + ": truncated Brotli stream");
    }
    return unexpected("asset " + std::string(path) + ": " +
                      BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
  }
}

}  // namespace tovi::shell
