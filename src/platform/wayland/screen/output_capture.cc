#include "platform/wayland/screen/output_capture.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/wayland/base/wayland_connection.h"
#include "protocols/wlr-screencopy-unstable-v1.h"
#include "protocols/xdg-output-unstable-v1.h"

namespace quorl {

namespace {

// The compositor copies on its next frame; a headless one renders at 60 Hz.
constexpr double copyTimeoutSeconds = 2;

// What a screencopy frame says about itself, filled in by its events.
struct FrameState {
  uint32_t format = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;
  bool described = false;
  bool yInverted = false;
  bool ready = false;
  bool failed = false;
};

void frameBuffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height, uint32_t stride) {
  auto* state = static_cast<FrameState*>(data);
  *state = FrameState{format, width, height, stride, true};
}
void frameFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
  static_cast<FrameState*>(data)->yInverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}
void frameReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
  static_cast<FrameState*>(data)->ready = true;
}
void frameFailed(void* data, zwlr_screencopy_frame_v1*) { static_cast<FrameState*>(data)->failed = true; }
void frameDamage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void frameDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void frameBufferDone(void*, zwlr_screencopy_frame_v1*) {}
const zwlr_screencopy_frame_v1_listener frameListener{frameBuffer, frameFlags, frameReady, frameFailed,
                                                      frameDamage, frameDmabuf, frameBufferDone};

// Where an output sits on the desktop, from its xdg-output description.
struct Placement {
  std::optional<Point> origin;
  bool done = false;
};
void placedAt(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  static_cast<Placement*>(data)->origin = Point{static_cast<double>(x), static_cast<double>(y)};
}
void placedSize(void*, zxdg_output_v1*, int32_t, int32_t) {}
void placedDone(void* data, zxdg_output_v1*) { static_cast<Placement*>(data)->done = true; }
void placedName(void*, zxdg_output_v1*, const char*) {}
void placedDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener placementListener{placedAt, placedSize, placedDone, placedName, placedDescription};

// A shared memory file mapped into this process, unmapped and closed with it.
class SharedMemory {
 public:
  explicit SharedMemory(size_t size) : size_(size) {
    fd_ = memfd_create("screencopy", MFD_CLOEXEC);
    if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(size)) != 0) return;
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (mapped != MAP_FAILED) data_ = static_cast<uint8_t*>(mapped);
  }
  ~SharedMemory() {
    if (data_ != nullptr) munmap(data_, size_);
    if (fd_ >= 0) close(fd_);
  }
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  int fd() const { return fd_; }
  const uint8_t* data() const { return data_; }

 private:
  size_t size_;
  int fd_ = -1;
  uint8_t* data_ = nullptr;
};

// Outputs are bound anew for every capture, so each is released on the compositor's side too,
// where it offers that (version 3); before, only the client's proxy goes.
void releaseOutput(wl_output* output) {
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(output)) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
    wl_output_release(output);
  } else {
    wl_output_destroy(output);
  }
}

}  // namespace

void keepOnly(OutputPixels& pixels, const Rect& bounds, const std::vector<Rect>& parts) {
  if (bounds.isEmpty()) return;
  std::vector<uint32_t> kept(pixels.words.size(), 0);
  // Points to pixels: an output scaled by 2 has two pixels per point.
  const double scaleX = static_cast<double>(pixels.width) / bounds.width;
  const double scaleY = static_cast<double>(pixels.height) / bounds.height;
  for (const Rect& part : parts) {
    const auto column = [&](double x) { return std::clamp<int64_t>(std::llround((x - bounds.x) * scaleX), 0, pixels.width); };
    const auto row = [&](double y) { return std::clamp<int64_t>(std::llround((y - bounds.y) * scaleY), 0, pixels.height); };
    const int64_t left = column(part.x);
    const int64_t right = column(part.maxX());
    for (int64_t y = row(part.y); y < row(part.maxY()); ++y) {
      const size_t start = static_cast<size_t>(y * pixels.width + left);
      std::copy(pixels.words.begin() + start, pixels.words.begin() + start + (right - left), kept.begin() + start);
    }
  }
  pixels.words = std::move(kept);
}

std::unique_ptr<OutputCapture> OutputCapture::create(WaylandConnection& connection) {
  auto* screencopy = static_cast<zwlr_screencopy_manager_v1*>(connection.bind(zwlr_screencopy_manager_v1_interface, 1));
  auto* shm = static_cast<wl_shm*>(connection.bind(wl_shm_interface, 1));
  auto* outputs = static_cast<zxdg_output_manager_v1*>(connection.bind(zxdg_output_manager_v1_interface, 1));
  if (screencopy == nullptr || shm == nullptr || outputs == nullptr) {
    if (screencopy != nullptr) zwlr_screencopy_manager_v1_destroy(screencopy);
    if (shm != nullptr) wl_shm_destroy(shm);
    if (outputs != nullptr) zxdg_output_manager_v1_destroy(outputs);
    return nullptr;
  }
  return std::unique_ptr<OutputCapture>(new OutputCapture(connection, screencopy, shm, outputs));
}

OutputCapture::OutputCapture(WaylandConnection& connection, zwlr_screencopy_manager_v1* screencopy, wl_shm* shm,
                             zxdg_output_manager_v1* outputs)
    : connection_(connection), screencopy_(screencopy), shm_(shm), outputManager_(outputs) {}

OutputCapture::~OutputCapture() {
  zwlr_screencopy_manager_v1_destroy(screencopy_);
  wl_shm_destroy(shm_);
  zxdg_output_manager_v1_destroy(outputManager_);
  connection_.flush();
}

std::vector<OutputCapture::Output> OutputCapture::outputs() {
  std::vector<wl_output*> bound;
  while (auto* output = static_cast<wl_output*>(connection_.bind(wl_output_interface, 3, bound.size()))) {
    bound.push_back(output);
  }
  std::vector<Placement> placements(bound.size());
  std::vector<zxdg_output_v1*> described;
  for (size_t i = 0; i < bound.size(); ++i) {
    described.push_back(zxdg_output_manager_v1_get_xdg_output(outputManager_, bound[i]));
    zxdg_output_v1_add_listener(described.back(), &placementListener, &placements[i]);
  }
  connection_.roundtrip();
  std::vector<Output> found;
  for (size_t i = 0; i < bound.size(); ++i) {
    zxdg_output_v1_destroy(described[i]);
    if (placements[i].origin) {
      found.push_back({bound[i], *placements[i].origin});
    } else {
      releaseOutput(bound[i]);
    }
  }
  return found;
}

Outcome<OutputPixels> OutputCapture::capture(Point origin) {
  std::vector<Output> all = outputs();
  Outcome<OutputPixels> result = PlatformError{"no output at " + std::to_string(static_cast<int64_t>(origin.x)) + "," +
                                               std::to_string(static_cast<int64_t>(origin.y))};
  for (const Output& output : all) {
    if (output.origin == origin) result = copy(output.output);
    releaseOutput(output.output);
  }
  return result;
}

Outcome<OutputPixels> OutputCapture::copy(wl_output* output) {
  FrameState state;
  zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output(screencopy_, 0, output);
  zwlr_screencopy_frame_v1_add_listener(frame, &frameListener, &state);
  const auto finish = [&](Outcome<OutputPixels> outcome) {
    zwlr_screencopy_frame_v1_destroy(frame);
    connection_.flush();
    return outcome;
  };
  if (!connection_.dispatchUntil([&] { return state.described || state.failed; }, copyTimeoutSeconds) || state.failed) {
    return finish(PlatformError{"the compositor did not offer the output's pixels"});
  }
  // Both formats are 32-bit little-endian 0xAARRGGBB words; the canvas ignores the alpha.
  if (state.format != WL_SHM_FORMAT_XRGB8888 && state.format != WL_SHM_FORMAT_ARGB8888) {
    return finish(PlatformError{"the compositor offers the output's pixels in an unknown format"});
  }
  const size_t size = static_cast<size_t>(state.stride) * state.height;
  SharedMemory memory(size);
  if (memory.data() == nullptr) return finish(PlatformError{"no shared memory for the output's pixels"});
  wl_shm_pool* pool = wl_shm_create_pool(shm_, memory.fd(), static_cast<int32_t>(size));
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(state.width), static_cast<int32_t>(state.height),
                                                static_cast<int32_t>(state.stride), state.format);
  wl_shm_pool_destroy(pool);
  zwlr_screencopy_frame_v1_copy(frame, buffer);
  const bool copied = connection_.dispatchUntil([&] { return state.ready || state.failed; }, copyTimeoutSeconds) && state.ready;
  wl_buffer_destroy(buffer);
  if (!copied) return finish(PlatformError{"the compositor did not copy the output's pixels"});

  OutputPixels pixels{state.width, state.height, std::vector<uint32_t>(static_cast<size_t>(state.width) * state.height)};
  for (uint32_t row = 0; row < state.height; ++row) {
    const uint32_t from = state.yInverted ? state.height - 1 - row : row;
    std::memcpy(pixels.words.data() + static_cast<size_t>(row) * state.width, memory.data() + static_cast<size_t>(from) * state.stride,
                static_cast<size_t>(state.width) * 4);
  }
  return finish(std::move(pixels));
}

}  // namespace quorl
