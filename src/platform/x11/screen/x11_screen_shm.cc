#include "platform/x11/screen/x11_screen_shm.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace quorl {

std::unique_ptr<ShmSegment> ShmSegment::create(XConnection& connection, size_t bytes) {
  xcb_connection_t* c = connection.xcb();
  if (!extensionPresent(c, &xcb_shm_id)) return nullptr;
  const int shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (shmid < 0) return nullptr;
  void* address = shmat(shmid, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(shmid, IPC_RMID, nullptr);
    return nullptr;
  }
  const xcb_shm_seg_t id = xcb_generate_id(c);
  const XcbReply<xcb_generic_error_t> error(
      xcb_request_check(c, xcb_shm_attach_checked(c, id, static_cast<uint32_t>(shmid), 0)));
  // Once both sides are attached, the segment goes away with the last of them, even if this
  // process dies.
  shmctl(shmid, IPC_RMID, nullptr);
  if (error || xcb_connection_has_error(c) != 0) {
    connection.checkAlive();
    shmdt(address);
    return nullptr;
  }
  return std::unique_ptr<ShmSegment>(new ShmSegment(connection, id, static_cast<uint8_t*>(address), bytes));
}

ShmSegment::ShmSegment(XConnection& connection, xcb_shm_seg_t id, uint8_t* data, size_t size)
    : connection_(connection), id_(id), data_(data), size_(size) {}

ShmSegment::~ShmSegment() {
  xcb_shm_detach(connection_.xcb(), id_);
  xcb_flush(connection_.xcb());
  shmdt(data_);
}

}  // namespace quorl

