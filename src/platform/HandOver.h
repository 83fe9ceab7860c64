#pragma once
// An object one thread makes and hands to another through Qt's event queue
// (an event posted to a window): the queue's lock lives inside Qt, where
// ThreadSanitizer does not see it, so a build with it is told of the
// hand-over here. The maker calls HandOverSent before the object is posted;
// whoever reads an event that may come from another thread calls
// HandOverTaken before. Elsewhere both do nothing.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VX_HAND_OVER_TOLD 1
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif
#endif

namespace vx {

inline void HandOverSent([[maybe_unused]] const void* object)
{
#ifdef VX_HAND_OVER_TOLD
    __tsan_release(const_cast<void*>(object));
#endif
}

inline void HandOverTaken([[maybe_unused]] const void* object)
{
#ifdef VX_HAND_OVER_TOLD
    __tsan_acquire(const_cast<void*>(object));
#endif
}

} // namespace vx
