#include "protocol/response.h"

namespace quorl {

JSON Response::json() const {
  JSON::Object object;
  object.emplace("id", id);
  if (const Ok* ok = std::get_if<Ok>(&outcome)) {
    object.emplace("ok", true);
    object.emplace("result", ok->result);
  } else {
    const Error& failure = std::get<Error>(outcome);
    JSON::Object error;
    error.emplace("code", wireString(failure.error.code));
    error.emplace("message", failure.error.message);
    if (failure.refusal) error.emplace("refusal", *failure.refusal);
    object.emplace("ok", false);
    object.emplace("error", std::move(error));
  }
  if (facts) object.emplace("facts", *facts);
  return JSON(std::move(object));
}

std::string Response::line() const {
  try {
    return json().write();
  } catch (const JSONError&) {
    return "{\"id\":" + std::to_string(id) + ",\"ok\":false}";
  }
}

}  // namespace quorl
