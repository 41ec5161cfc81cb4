/*
 * Checks AssetTable::read against data compressed at test time. A script spanning several decoder
 * buffers must come back byte for byte, but only under its exact path. Each kind of damaged stored
 * data must give an error that names the asset rather than returning content.
 */
#include "shell/context/asset_table.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>

namespace tovi::shell {
namespace {

std::string compress(std::string_view text) {
  // Sized to the encoder's worst-case bound so one call fits, then cut to the real length once the
  // encoder reports it.
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  size_t size = out.size();
  bool ok = BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                  reinterpret_cast<const uint8_t*>(text.data()), &size,
                                  reinterpret_cast<uint8_t*>(out.data()));
  EXPECT_TRUE(ok);
  out.resize(size);
  return out;
}

TEST(AssetTable, ServesDecompressedContentByExactPath) {
  // Larger than one decoder buffer, so the streamed loop runs more than once.
  std::string script;
  for (int i = 0; i < 5000; ++i) script += "console.log(" + std::to_string(i) + ");\n";
  const std::string stored = compress(script);
  AssetTable table;
  table.add("/cli.js", stored);

  auto found = table.read("/cli.js");
  ASSERT_TRUE(found.ok()) << found.error();
  ASSERT_TRUE(found.value().has_value());
  EXPECT_EQ(*found.value(), script);

  // Lookup is exact: a missing leading slash, an added trailing slash or a change of case all
  // count as not found.
  for (std::string_view other : {"/", "/index.html", "cli.js", "/cli.js/", "/CLI.JS"}) {
    auto missing = table.read(other);
    ASSERT_TRUE(missing.ok()) << other;
    EXPECT_FALSE(missing.value().has_value()) << other;
  }
}

TEST(AssetTable, DamagedStoredBytesAreAnErrorNotContent) {
  const std::string stored = compress(std::string(10000, 'x') + "tail");
  // Halving the stream reaches read's truncated branch. The appended junk reaches the
  // data-after-stream branch, and the bytes that are not Brotli reach the decoder's own error.
  const std::string truncated = stored.substr(0, stored.size() / 2);
  const std::string trailing = stored + "junk";
  const std::string garbage = "\xff\xff\xff\xff not brotli";
  AssetTable table;
  table.add("/truncated", truncated);
  table.add("/trailing", trailing);
  table.add("/garbage", garbage);
  for (std::string_view path : {"/truncated", "/trailing", "/garbage"}) {
    auto result = table.read(path);
    ASSERT_FALSE(result.ok()) << path;
    // Each error message must contain the asset's path.
    EXPECT_NE(result.error().find(std::string(path)), std::string::npos) << result.error();
  }
}

}  // namespace
}  // namespace tovi::shell
