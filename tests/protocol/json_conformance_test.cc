// The reader against the JSONTestSuite parsing cases: y_ files must be read, n_ files must be
// refused, i_ files may go either way but must neither crash nor hang.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "protocol/json.h"

namespace quorl {
namespace {

const std::filesystem::path suiteDir = std::filesystem::path(QUORL_SOURCE_DIR) / "tests/fixtures/json-test-suite/test_parsing";

std::vector<std::string> suiteFiles() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(suiteDir)) {
    if (entry.path().extension() == ".json") {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Test names allow only letters, digits and underscores; "+" is spelled out so that names such
// as n_number_1.0e+ and n_number_1.0e- stay apart.
std::string caseName(const testing::TestParamInfo<std::string>& info) {
  std::string name;
  for (char c : info.param.substr(0, info.param.size() - std::string_view(".json").size())) {
    if (c == '+') {
      name += "plus";
    } else {
      name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
  }
  return name;
}

class JSONTestSuite : public testing::TestWithParam<std::string> {};

TEST_P(JSONTestSuite, Verdict) {
  const std::string& name = GetParam();
  std::ifstream file(suiteDir / name, std::ios::binary);
  ASSERT_TRUE(file) << name;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

  switch (name.front()) {
    case 'y': {
      JSON value;
      ASSERT_NO_THROW(value = JSON::parse(text)) << text;
      // What was read also writes back as the same value.
      const std::string written = value.write();
      EXPECT_EQ(JSON::parse(written), value) << written;
      break;
    }
    case 'n':
      EXPECT_THROW(JSON::parse(text), JSONError) << text;
      break;
    default:
      try {
        JSON::parse(text);
      } catch (const JSONError&) {
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, JSONTestSuite, testing::ValuesIn(suiteFiles()), caseName);

}  // namespace
}  // namespace quorl
