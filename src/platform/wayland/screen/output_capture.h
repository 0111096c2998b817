#pragma once

// The pixels of one output as the compositor shows it (wlr screencopy into shared memory), without
// the pointer. What may be shown of them is decided elsewhere.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/coordinates.h"
#include "platform/platform.h"

struct wl_output;
struct wl_shm;
struct zwlr_screencopy_manager_v1;
struct zxdg_output_manager_v1;

namespace quorl {

class WaylandConnection;

// An output's pixels: 0x00RRGGBB words (the top byte means nothing), top row first, no padding.
struct OutputPixels {
  int64_t width = 0;
  int64_t height = 0;
  std::vector<uint32_t> words;
};

// Blacks out every pixel of an output that lies outside `parts` (rectangles on the desktop, in
// points); `bounds` is the output's place on the desktop, which its pixels span.
void keepOnly(OutputPixels& pixels, const Rect& bounds, const std::vector<Rect>& parts);

class OutputCapture {
 public:
  // Null when the compositor offers no screencopy or shared memory.
  static std::unique_ptr<OutputCapture> create(WaylandConnection& connection);
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;

  // The pixels of the output whose top-left corner is at `origin` on the desktop; the platform's
  // error when there is no such output or the compositor did not deliver.
  Outcome<OutputPixels> capture(Point origin);

 private:
  struct Output {
    wl_output* output;
    Point origin;
  };
  OutputCapture(WaylandConnection& connection, zwlr_screencopy_manager_v1* screencopy, wl_shm* shm,
                zxdg_output_manager_v1* outputs);
  // The outputs and where each sits on the desktop, read again on every capture (outputs come
  // and go).
  std::vector<Output> outputs();
  Outcome<OutputPixels> copy(wl_output* output);

  WaylandConnection& connection_;
  zwlr_screencopy_manager_v1* screencopy_;
  wl_shm* shm_;
  zxdg_output_manager_v1* outputManager_;
};

}  // namespace quorl
