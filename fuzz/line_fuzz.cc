// One input line, from raw bytes to the response line: lossy UTF-8 decoding, trimming, JSON
// reading, request parsing and response writing. Nothing may crash, and whatever is read and
// written must read back and write to the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/helper_error.h"
#include "protocol/json.h"
#include "protocol/request.h"
#include "protocol/response.h"
#include "text/unicode_text.h"
#include "text/utf8.h"

namespace {

using namespace quorl;

void require(bool condition) {
  if (!condition) std::abort();
}

// Written text reads back as a value that writes the very same text.
void requireRoundTrip(const std::string& text) { require(JSON::parse(text).write() == text); }

// The text of the value, or nothing when it holds a non-finite number.
std::optional<std::string> written(const JSON& value) {
  try {
    return value.write();
  } catch (const JSONError&) {
    return std::nullopt;
  }
}

Response answer(std::string_view line) {
  try {
    Request request = Request::parse(line);
    require(request.id > 0 && !request.cmd.empty());
    require(!request.params.contains("id") && !request.params.contains("cmd"));
    JSON object(request.params);
    object.set("id", request.id);
    object.set("cmd", request.cmd);
    if (std::optional<std::string> text = written(object)) require(Request::parse(*text) == request);
    return Response{request.id, Response::Ok{JSON(request.params)}, object};
  } catch (const HelperError& error) {
    require(error.code == HelperError::Code::badRequest);
    require(error.message == "not a JSON object" || error.message == "id must be a positive integer" ||
            error.message == "cmd is required");
    require(error.id.has_value() == (error.message == "cmd is required"));
    return Response{error.id.value_or(0), Response::Error{error, std::nullopt}, std::nullopt};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = decodeLossyUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
  require(decodeLossyUTF8(text) == text);
  const std::string_view line = trimWhiteSpace(text);
  require(trimWhiteSpace(line) == line);

  try {
    if (std::optional<std::string> valueText = written(JSON::parse(line))) requireRoundTrip(*valueText);
  } catch (const JSONError&) {
    // Malformed text; the request parser below answers it.
  }

  const std::string responseLine = answer(line).line();
  require(responseLine.find('\n') == std::string::npos);
  requireRoundTrip(responseLine);
  return 0;
}
