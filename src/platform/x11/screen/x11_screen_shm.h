#pragma once

// A shared memory segment attached to the X server (MIT-SHM), which the server fills with image
// data without sending it through the connection.

#include <xcb/shm.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/x11/base/x_connection.h"

namespace quorl {

class ShmSegment {
 public:
  // A segment of at least `bytes` bytes; null when the server has no MIT-SHM or cannot attach it
  // (a server on another machine or in another IPC namespace).
  static std::unique_ptr<ShmSegment> create(XConnection& connection, size_t bytes);
  ~ShmSegment();
  ShmSegment(const ShmSegment&) = delete;
  ShmSegment& operator=(const ShmSegment&) = delete;

  xcb_shm_seg_t id() const { return id_; }
  size_t size() const { return size_; }
  const uint8_t* data() const { return data_; }

 private:
  ShmSegment(XConnection& connection, xcb_shm_seg_t id, uint8_t* data, size_t size);

  XConnection& connection_;
  xcb_shm_seg_t id_;
  uint8_t* data_;
  size_t size_;
};

}  // namespace quorl
