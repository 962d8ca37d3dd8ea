#pragma once

// Whether a sanitizer brings its own allocator to this build: it keeps allocation hooks of its
// own, and its heap holds more than the program asks for.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define KORVEL_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        #define KORVEL_SANITIZER_ALLOCATOR 1
    #endif
#endif
#ifndef KORVEL_SANITIZER_ALLOCATOR
    #define KORVEL_SANITIZER_ALLOCATOR 0
#endif
