#include "platform/x11/screen/x11_capture.h"

#include <xcb/composite.h>
#include <xcb/shm.h>

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/x11/base/x11_screen_frames.h"
#include "platform/x11/screen/embedded_windows.h"
#include "platform/x11/screen/x11_screen_displays.h"

namespace quorl {

namespace {

constexpr int64_t maxSide = 16384;

// Why this server's pixels cannot be read as 32-bit little-endian words; empty when they can.
std::string pixelFormatProblem(const xcb_setup_t* setup) {
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return "the X server stores pixels big-endian";
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats)) {
    if ((formats.data->depth == 24 || formats.data->depth == 32) && formats.data->bits_per_pixel != 32) {
      return "the X server stores depth " + std::to_string(formats.data->depth) + " in " +
             std::to_string(formats.data->bits_per_pixel) + " bits per pixel";
    }
  }
  return {};
}

struct IntRect {
  int64_t x = 0;
  int64_t y = 0;
  int64_t width = 0;
  int64_t height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

IntRect intersect(const IntRect& a, const IntRect& b) {
  const int64_t x = std::max(a.x, b.x);
  const int64_t y = std::max(a.y, b.y);
  return {x, y, std::min(a.x + a.width, b.x + b.width) - x, std::min(a.y + a.height, b.y + b.height) - y};
}

IntRect integral(const Rect& rect) {
  return {static_cast<int64_t>(rect.x), static_cast<int64_t>(rect.y), static_cast<int64_t>(rect.width),
          static_cast<int64_t>(rect.height)};
}

// The pixmap that holds a redirected window's pixels, named for a read and freed with its owner.
class NamedPixmap {
 public:
  NamedPixmap() = default;
  NamedPixmap(xcb_connection_t* c, xcb_window_t window)
      : c_(c), id_(xcb_generate_id(c)), named_(xcb_composite_name_window_pixmap_checked(c, window, id_)) {}
  NamedPixmap(NamedPixmap&& other) noexcept
      : c_(std::exchange(other.c_, nullptr)), id_(other.id_), named_(other.named_) {}
  NamedPixmap& operator=(NamedPixmap&& other) noexcept {
    if (this != &other) {
      reset();
      c_ = std::exchange(other.c_, nullptr);
      id_ = other.id_;
      named_ = other.named_;
    }
    return *this;
  }
  ~NamedPixmap() { reset(); }

  xcb_pixmap_t id() const { return id_; }

 private:
  // Collects the naming request's answer in every case. The window may have gone away meanwhile:
  // then its pixmap was never named.
  void reset() {
    if (c_ == nullptr) return;
    if (const XcbReply<xcb_generic_error_t> error(xcb_request_check(c_, named_)); !error) xcb_free_pixmap(c_, id_);
    c_ = nullptr;
  }

  xcb_connection_t* c_ = nullptr;
  xcb_pixmap_t id_ = 0;
  xcb_void_cookie_t named_{};
};

// One window's part of the screenshot on its way from the server.
struct Read {
  IntRect area;  // in root coordinates, inside the display
  NamedPixmap pixmap;
  size_t offset = 0;  // in the shared memory segment
  xcb_shm_get_image_cookie_t shmCookie{};
  xcb_get_image_cookie_t plainCookie{};
};

}  // namespace

X11Capture::X11Capture(XConnection* connection, BundleIdOf bundleIdOf)
    : connection_(connection), bundleIdOf_(std::move(bundleIdOf)) {
  if (connection_ == nullptr) {
    unavailable_ = "no X display";
    return;
  }
  xcb_connection_t* c = connection_->xcb();
  if (!extensionPresent(c, &xcb_composite_id)) {
    unavailable_ = "the X server " + connection_->name() + " has no Composite extension";
    return;
  }
  // The server takes Composite requests only from a client that declared its version.
  const XcbReply<xcb_composite_query_version_reply_t> version(
      xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
  if (!version || (version->major_version == 0 && version->minor_version < 2)) {
    connection_->checkAlive();
    unavailable_ = "the X server " + connection_->name() + " has no Composite 0.2 (window pixmaps)";
    return;
  }
  unavailable_ = pixelFormatProblem(xcb_get_setup(c));
  if (!unavailable_.empty()) return;
  // Automatic redirection never conflicts with a compositing manager's, and lasts as long as this
  // connection.
  xcb_composite_redirect_subwindows(c, connection_->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
  xcb_flush(c);
}

void X11Capture::shareableContent(std::function<void(Outcome<ShareableContent>)> done) {
  Outcome<ShareableContent> outcome = PlatformError{unavailable_};
  {
    std::lock_guard lock(mutex_);
    if (unavailable_.empty()) {
      ShareableContent content;
      for (const RawDisplay& display : readDisplays(*connection_)) content.displayIds.push_back(display.id);
      for (Shown& shown : shownWindows()) {
        if (shown.bundleId && std::find(content.bundleIds.begin(), content.bundleIds.end(), *shown.bundleId) ==
                                  content.bundleIds.end()) {
          content.bundleIds.push_back(std::move(*shown.bundleId));
        }
      }
      outcome = std::move(content);
    }
  }
  done(std::move(outcome));
}

void X11Capture::screenshot(uint32_t displayId, const std::vector<std::string>& bundleIds, PixelSize size,
                            std::function<void(Outcome<Image>)> done) {
  Outcome<Image> outcome = PlatformError{unavailable_};
  {
    std::lock_guard lock(mutex_);
    if (unavailable_.empty()) outcome = capture(displayId, bundleIds, size);
  }
  done(std::move(outcome));
}

std::vector<X11Capture::Shown> X11Capture::shownWindows() {
  const std::vector<XWindow> all = listWindows(*connection_);
  std::unordered_map<int32_t, std::optional<std::string>> ofProcess;
  for (const XWindow& window : all) {
    if (window.pid && window.normal && !ofProcess.contains(*window.pid)) {
      ofProcess.emplace(*window.pid, bundleIdOf_(window));
    }
  }
  std::vector<Shown> shown;
  for (const XWindow& window : all) {
    if (!window.onScreen || window.layer < 0) continue;
    const auto process = window.pid ? ofProcess.find(*window.pid) : ofProcess.end();
    shown.push_back({window, process != ofProcess.end() ? process->second : bundleIdOf_(window)});
  }
  return shown;
}

ShmSegment* X11Capture::segment(size_t bytes) {
  if (!shmUsable_) return nullptr;
  if (!segment_ || segment_->size() < bytes) {
    segment_.reset();
    segment_ = ShmSegment::create(*connection_, bytes);
    // A server that cannot attach one segment will not attach the next.
    if (!segment_) shmUsable_ = false;
  }
  return segment_.get();
}

Outcome<Image> X11Capture::capture(uint32_t displayId, const std::vector<std::string>& bundleIds, PixelSize size) {
  if (size.width < 1 || size.height < 1 || size.width > maxSide || size.height > maxSide) {
    return PlatformError{"invalid screenshot size"};
  }
  const std::vector<RawDisplay> displays = readDisplays(*connection_);
  const auto display = std::find_if(displays.begin(), displays.end(),
                                    [&](const RawDisplay& d) { return d.id == displayId; });
  if (display == displays.end()) return PlatformError{"display " + std::to_string(displayId) + " cannot be captured"};
  const IntRect screen = integral(display->bounds);

  // The allowed windows on this display, back to front.
  std::vector<XWindow> painted;
  for (Shown& shown : shownWindows()) {
    if (shown.bundleId && std::find(bundleIds.begin(), bundleIds.end(), *shown.bundleId) != bundleIds.end() &&
        !intersect(integral(shown.window.bounds), screen).empty()) {
      painted.push_back(std::move(shown.window));
    }
  }
  std::reverse(painted.begin(), painted.end());

  xcb_connection_t* c = connection_->xcb();
  std::vector<uint32_t> ids;
  for (const XWindow& window : painted) ids.push_back(window.id);
  const std::unordered_map<uint32_t, uint32_t> holders = rootChildrenHolding(*connection_, ids);

  // Each holder's place on the root and a name for its pixmap, in flight together.
  std::vector<Read> reads(painted.size());
  std::vector<xcb_get_geometry_cookie_t> geometries(painted.size());
  std::vector<bool> held(painted.size(), false);
  for (size_t i = 0; i < painted.size(); ++i) {
    const auto holder = holders.find(painted[i].id);
    if (holder == holders.end()) continue;
    held[i] = true;
    geometries[i] = xcb_get_geometry(c, holder->second);
    reads[i].pixmap = NamedPixmap(c, holder->second);
  }
  std::vector<IntRect> origins(painted.size());  // the holders' outer top-left corners
  size_t bytes = 0;
  for (size_t i = 0; i < painted.size(); ++i) {
    if (!held[i]) continue;
    const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometries[i], nullptr));
    if (!geometry) {
      connection_->checkAlive();
      held[i] = false;
      reads[i].pixmap = {};
      continue;
    }
    // A window's pixmap holds its border too; the geometry's corner is the border's.
    const IntRect outer{geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                        geometry->height + 2 * geometry->border_width};
    origins[i] = outer;
    reads[i].area = intersect(intersect(integral(painted[i].bounds), screen), outer);
    reads[i].offset = bytes;
    if (!reads[i].area.empty()) bytes += static_cast<size_t>(reads[i].area.width * reads[i].area.height * 4);
  }

  ShmSegment* shm = bytes > 0 ? segment(bytes) : nullptr;
  for (size_t i = 0; i < painted.size(); ++i) {
    if (!held[i] || reads[i].area.empty()) continue;
    const IntRect& area = reads[i].area;
    const auto x = static_cast<int16_t>(area.x - origins[i].x);
    const auto y = static_cast<int16_t>(area.y - origins[i].y);
    const auto width = static_cast<uint16_t>(area.width);
    const auto height = static_cast<uint16_t>(area.height);
    if (shm != nullptr) {
      reads[i].shmCookie = xcb_shm_get_image(c, reads[i].pixmap.id(), x, y, width, height, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                             shm->id(), static_cast<uint32_t>(reads[i].offset));
    } else {
      reads[i].plainCookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, reads[i].pixmap.id(), x, y, width, height, ~0u);
    }
  }

  canvas_.reset(screen.width, screen.height);
  for (size_t i = 0; i < painted.size(); ++i) {
    if (!held[i]) continue;
    Read& read = reads[i];
    const IntRect& area = read.area;
    if (!area.empty()) {
      // Depths other than 24 and 32 (an 8-bit window on a 24-bit screen) are left black.
      if (shm != nullptr) {
        const XcbReply<xcb_shm_get_image_reply_t> image(xcb_shm_get_image_reply(c, read.shmCookie, nullptr));
        if (image && (image->depth == 24 || image->depth == 32)) {
          canvas_.paste(reinterpret_cast<const uint32_t*>(shm->data() + read.offset), area.width, area.x - screen.x,
                       area.y - screen.y, area.width, area.height);
        }
      } else {
        const XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(c, read.plainCookie, nullptr));
        if (image && (image->depth == 24 || image->depth == 32)) {
          canvas_.paste(reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get())), area.width,
                       area.x - screen.x, area.y - screen.y, area.width, area.height);
        }
      }
      for (const Rect& embedded : foreignEmbeddedAreas(*connection_, painted[i].id, painted[i].pid)) {
        const IntRect hidden = intersect(integral(embedded), area);
        if (!hidden.empty()) canvas_.blacken(hidden.x - screen.x, hidden.y - screen.y, hidden.width, hidden.height);
      }
    }
    read.pixmap = {};
  }
  xcb_flush(c);
  connection_->checkAlive();
  return rgbaImage(canvas_, size);
}

}  // namespace quorl
