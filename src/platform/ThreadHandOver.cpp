/*
 * Tells ThreadSanitizer that what precedes MarkRunEnded happens before what follows
 * MarkRunEndSeen; the address pairs the calls, so both need the same pointer.
 */
#include "ThreadHandOver.h"

#if defined(__SANITIZE_THREAD__)
#define VARNIX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC by the macro above.
#define VARNIX_THREAD_SANITIZER 1
#endif
#endif

#ifdef VARNIX_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace varnix {

void MarkRunEnded([[maybe_unused]] const void *worker)
{
#ifdef VARNIX_THREAD_SANITIZER
    __tsan_release(const_cast<void *>(worker));
#endif
}

void MarkRunEndSeen([[maybe_unused]] const void *worker)
{
#ifdef VARNIX_THREAD_SANITIZER
    __tsan_acquire(const_cast<void *>(worker));
#endif
}

} // namespace varnix
