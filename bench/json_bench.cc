// JSON throughput on the lines this helper really handles: writing the largest response line (a
// capture's Base64 PNG next to a long outline) and reading typical request lines.
//
// Goals: writing >= 4 GB/s; reading > 1 M request lines/s on one core.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "protocol/json.h"

namespace quorl {
namespace {

// A fixed pseudo-random sequence, so that every run writes the same bytes.
struct Sequence {
  uint64_t state = 0x9E3779B97F4A7C15;
  uint32_t next() {
    state = state * 6364136223846793005 + 1442695040888963407;
    return static_cast<uint32_t>(state >> 33);
  }
};

std::string base64Text(std::size_t size) {
  constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Sequence random;
  std::string text(size, '=');
  for (std::size_t i = 0; i + 2 < size; ++i) {
    text[i] = alphabet[random.next() % 64];
  }
  return text;
}

// An outline of about the given number of characters: one element per line, labels with quotes,
// backslashes and non-ASCII text, as a window's tree renders.
std::string outlineText(std::size_t characters) {
  const char* labels[] = {
      R"(Save "draft" as…)", R"(C:\Users\renée\Documents)", "Überweisung prüfen", "東京都の天気予報",
      "Inbox — 3 unread 📬", "Cancel", "Search or enter address", "Ελληνικά κείμενα",
  };
  const char* roles[] = {"button", "link", "text_field", "row", "tab", "menu_opener"};
  std::string text = "window \"Editor — notes.txt\"\n";
  std::size_t count = 0;  // characters, not bytes
  for (int ref = 1; count < characters; ++ref) {
    std::string line = std::string((ref % 5) * 2, ' ') + "- " + roles[ref % 6] + " \"" + labels[ref % 8] +
                       "\" [ref=" + std::to_string(ref) + "]\n";
    for (unsigned char c : line) {
      count += (c & 0xC0) != 0x80;
    }
    text += line;
  }
  return text;
}

JSON bigResponse() {
  JSON facts = JSON::object({
      {"frontApp", JSON::object({{"bundleId", "org.example.Editor"}, {"name", "Editor"}})},
      {"frontWindow", "notes.txt"},
      {"pointer", JSON::object({{"x", 812.5}, {"y", 404}})},
      {"displays", JSON::array({JSON::object({{"id", 1}, {"scale", 2}, {"frame", JSON::object({{"x", 0}, {"y", 0}, {"width", 1512}, {"height", 982}})}})})},
      {"secureInput", false},
      {"screenLocked", false},
      {"hidIdleSec", 12.25},
  });
  JSON result = JSON::object({
      {"png", base64Text(5 * 1000 * 1000)},
      {"outline", outlineText(200000)},
      {"record", JSON::object({{"capturedW", 1280}, {"capturedH", 831}, {"scale", 0.8465608465608465}})},
  });
  return JSON::object({{"facts", facts}, {"id", 41}, {"ok", true}, {"result", result}});
}

void BM_WriteBigResponse(benchmark::State& state) {
  const JSON response = bigResponse();
  std::size_t size = 0;
  for (auto _ : state) {
    std::string line = response.write();
    size = line.size();
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteBigResponse)->Unit(benchmark::kMillisecond);

// The same line into a buffer that already has the room: the scanning and copying alone.
void BM_WriteBigResponseIntoWarmBuffer(benchmark::State& state) {
  const JSON response = bigResponse();
  std::string line;
  for (auto _ : state) {
    line.clear();
    response.writeTo(line);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_WriteBigResponseIntoWarmBuffer)->Unit(benchmark::kMillisecond);

// About 200 bytes: a click on a ref.
const std::string clickLine =
    R"({"id":1234,"cmd":"click","ref":17,"allowedBundleIds":["com.apple.Safari","com.google.Chrome",)"
    R"("com.microsoft.VSCode"],"fullControlBundleIds":["com.microsoft.VSCode"],"safeOnly":true,"button":"left"})";

// About 1 KB, mostly text: typing a paragraph with quotes, line breaks and non-ASCII letters, some
// escaped and some as they are.
const std::string typeLine =
    R"({"id":1235,"cmd":"type","allowedBundleIds":["com.apple.mail","com.apple.Notes"],"safeOnly":false,"submit":false,)"
    R"("text":"Dear Ren\u00e9e,\n\nthank you for the \"quarterly report\" \u2014 the figures look right to me. )"
    R"(I checked the totals against C:\\finance\\2024\\q3.xlsx and they match, except for the travel costs, )"
    R"(which still show last month's numbers. Could you update them before Friday? I would also like to move )"
    R"(our meeting to Thursday at 14:30, if that suits you; the room on the third floor is free then. )"
    R"(Tschüss und schönes Wochenende! 東京の件も確認しました。 )"
    R"(Please also forward the slides to the team, and tell Jos\u00e9 that the draft is in the shared folder )"
    R"(under /projects/2024/reports/. Best regards, and see you next week. P.S. The printer on the second )"
    R"(floor is out of toner again; I have ordered a new cartridge."})";

// About 1 KB, mostly structure: a scroll with many allowed applications and exemptions.
const std::string scrollLine =
    R"({"id":1236,"cmd":"scroll","x":812.5,"y":404,"dx":0,"dy":-240,"ref":118,"safeOnly":true,)"
    R"("allowedBundleIds":["com.apple.Safari","com.google.Chrome","org.mozilla.firefox","com.apple.mail",)"
    R"("com.apple.Notes","com.apple.finder","com.apple.TextEdit","com.apple.Preview","com.apple.iCal",)"
    R"("com.apple.AddressBook","com.apple.reminders","com.apple.Music","com.apple.Photos","com.apple.Maps",)"
    R"("com.microsoft.VSCode","com.microsoft.Word","com.microsoft.Excel","com.microsoft.Outlook",)"
    R"("com.tinyspeck.slackmacgap","com.spotify.client","us.zoom.xos","com.figma.Desktop",)"
    R"("notion.id","com.linear","md.obsidian","com.jetbrains.intellij"],)"
    R"("fullControlBundleIds":["com.apple.Notes","com.apple.TextEdit","com.microsoft.VSCode",)"
    R"("md.obsidian","com.jetbrains.intellij","com.apple.Preview","com.apple.finder"],)"
    R"("modifiers":["shift"],"smooth":true,"steps":6,"pause":0.02})";

void readLines(benchmark::State& state, const std::string& line) {
  for (auto _ : state) {
    JSON request = JSON::parse(line);
    benchmark::DoNotOptimize(&request);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
  state.SetLabel(std::to_string(line.size()) + " B");
}
BENCHMARK_CAPTURE(readLines, click, clickLine);
BENCHMARK_CAPTURE(readLines, type, typeLine);
BENCHMARK_CAPTURE(readLines, scroll, scrollLine);

}  // namespace
}  // namespace quorl
