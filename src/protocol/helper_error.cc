#include "protocol/helper_error.h"

namespace quorl {

std::string_view wireString(HelperError::Code code) {
  using Code = HelperError::Code;
  switch (code) {
    case Code::badRequest: return "bad_request";
    case Code::unknownCommand: return "unknown_command";
    case Code::staleRef: return "stale_ref";
    case Code::refused: return "refused";
    case Code::permissionMissing: return "permission_missing";
    case Code::cancelled: return "cancelled";
    case Code::failed: return "failed";
  }
  return "failed";
}

std::optional<HelperError::Code> codeFromWireString(std::string_view text) {
  for (HelperError::Code code : HelperError::allCodes) {
    if (wireString(code) == text) return code;
  }
  return std::nullopt;
}

}  // namespace quorl
