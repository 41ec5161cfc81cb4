// The file name a server gives in a Content-Disposition header (RFC 6266, with RFC 8187 for the
// extended "filename*" form).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovi::app {

// The file name of a Content-Disposition header value, as UTF-8, or nullopt when it names none that can
// be read. "filename*" (UTF-8 or ISO-8859-1, percent-encoded) wins over "filename" (a token or a quoted
// string) wherever it stands; a "filename*" that cannot be decoded is passed over for "filename". The
// name is returned as the server wrote it: it still has to be made a plain file name before use.
std::optional<std::string> content_disposition_file_name(std::string_view header_value);

}  // namespace tovi::app
