#include "protocol/request.h"

#include <utility>

#include "protocol/helper_error.h"

namespace quorl {

Request Request::parse(std::string_view line) {
  JSON value;
  try {
    value = JSON::parse(line);
  } catch (const JSONError&) {
    // Malformed text, including nesting beyond the reader's depth limit, is answered like any
    // other line that holds no object.
    throw HelperError::badRequest("not a JSON object");
  }
  JSON::Object* object = value.asObject();
  if (object == nullptr) throw HelperError::badRequest("not a JSON object");

  auto idMember = object->find("id");
  std::optional<int64_t> id = idMember == object->end() ? std::nullopt : idMember->second.asInt();
  if (!id || *id <= 0) throw HelperError::badRequest("id must be a positive integer");

  auto cmdMember = object->find("cmd");
  const std::string* cmd = cmdMember == object->end() ? nullptr : cmdMember->second.asString();
  if (cmd == nullptr || cmd->empty()) throw HelperError::badRequest("cmd is required", id);

  Request request{*id, *cmd, {}};
  object->erase(idMember);
  object->erase(cmdMember);
  request.params = std::move(*object);
  return request;
}

}  // namespace quorl
