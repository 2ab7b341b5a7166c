#pragma once
// Some of Qt's drawing routines return with the upper halves of the AVX registers still in use.
// Until something clears them, every SSE instruction that follows (string copies, the log's
// formatting, the read budget's arithmetic) pays a state transition: once its window had painted,
// the server relayed a fifth fewer moves per second. The network's entry point clears them: one
// instruction, skipped on processors without AVX.
namespace protocol::detail {

inline void clear_upper_vector_state() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has_avx = __builtin_cpu_supports("avx");
  if (has_avx) asm volatile("vzeroupper");
#endif
}

}  // namespace protocol::detail
