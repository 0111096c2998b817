// The outline and the text reading of every application's window in the test scene, as the binary
// answers them, against the golden files beside the scene (tests/fixtures/golden.h).

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "../fixtures/golden.h"
#include "protocol/json.h"
#include "session.h"

namespace quorl {
namespace {

// The result member `name` of a read of the application's window.
std::string readMember(Session& session, const std::string& bundleId, const std::string& mode,
                       const std::string& name) {
  JSON request = JSON::object({{"id", 1}, {"cmd", "read"}, {"mode", mode}});
  request.set("allowedBundleIds", JSON::array({bundleId}));
  const std::string line = session.request(request.write());
  const JSON response = JSON::parse(line);
  const JSON* result = response.find("result");
  const JSON* text = result ? result->find(name) : nullptr;
  if (!text || !text->isString()) throw std::runtime_error("no " + name + " in " + line);
  return *text->asString();
}

TEST(GoldenOutlines, TheFormScene) {
  Session session = Session::simulating("form.json");
  for (const std::string bundleId : {"com.example.Notes", "com.example.Mail"}) {
    SCOPED_TRACE(bundleId);
    const std::string base = "tests/fixtures/scenes/form." + bundleId;
    expectGolden(base + ".outline.txt", readMember(session, bundleId, "outline", "outline"));
    expectGolden(base + ".text.txt", readMember(session, bundleId, "text", "text"));
  }
}

}  // namespace
}  // namespace quorl
