// Whether the suite runs under AddressSanitizer (the QUELTON_SANITIZE build). Its allocator
// replaces the C library's and keeps freed memory back for a while to catch late uses, so tests
// that measure the C library's heap or the process's resident memory say nothing there.
#pragma once

namespace quelton::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool UnderAddressSanitizer = true;
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif

} // namespace quelton::testing
