#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorl {

// The error that protocol handling and operations fail with. Its code and message go to the host.
class HelperError : public std::exception {
 public:
  enum class Code { badRequest, unknownCommand, staleRef, refused, permissionMissing, cancelled, failed };
  static constexpr std::array<Code, 7> allCodes = {Code::badRequest, Code::unknownCommand,
                                                   Code::staleRef,   Code::refused,
                                                   Code::permissionMissing, Code::cancelled,
                                                   Code::failed};

  HelperError(Code code, std::string message, std::optional<int64_t> id = std::nullopt)
      : code(code), message(std::move(message)), id(id) {}

  static HelperError badRequest(std::string message, std::optional<int64_t> id = std::nullopt) {
    return HelperError(Code::badRequest, std::move(message), id);
  }

  const char* what() const noexcept override { return message.c_str(); }

  friend bool operator==(const HelperError& a, const HelperError& b) {
    return a.code == b.code && a.message == b.message && a.id == b.id;
  }

  Code code;
  std::string message;
  // The request id when it was known where the error arose. Only the line loop reads it, to
  // answer a request that failed parsing; it never goes to the wire.
  std::optional<int64_t> id;
};

// "bad_request", "unknown_command", ...
std::string_view wireString(HelperError::Code code);
// The code whose wire string is text; absent for any other text.
std::optional<HelperError::Code> codeFromWireString(std::string_view text);

}  // namespace quorl
