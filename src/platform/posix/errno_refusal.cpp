/*
 * Sorts errno values into refusal kinds with one switch; the value is passed in, so a caller must
 * take it before another call changes errno.
 */
#include "platform/posix/errno_refusal.h"

#include <cerrno>

namespace de103::platform {

Refusal refusal_of_errno(int error) {
  switch (error) {
    case ENOENT: return Refusal::file_not_found;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG: return Refusal::path_not_found;
    case EACCES:
    case EPERM:
    case EISDIR: return Refusal::access_denied;
    case EMFILE:
    case ENFILE: return Refusal::no_free_handle;
    case EWOULDBLOCK:
    case ETXTBSY: return Refusal::sharing_violation;
    case EROFS: return Refusal::write_protected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Refusal::disk_full;
    case EIO: return Refusal::hardware;
    case ENXIO:
    case ENODEV: return Refusal::no_such_device;
    case EPIPE: return Refusal::broken_pipe;
    // EINTR lands here too, so a caller that has to report an interruption tests for it first.
    default: return Refusal::other;
  }
}

}  // namespace de103::platform
