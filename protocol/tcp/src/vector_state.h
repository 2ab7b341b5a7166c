#pragma once
// Some of Qt's drawing routines return with the upper halves of the AVX registers still in use.
// Until something clears them, every SSE instruction that follows (string copies, the log's
// formatting, the read budget's arithmetic) pays a state transition, which slowed the whole relay
// once the window had painted (docs/performance.md). The network's entry point clears them.
namespace protocol::detail {

// Skipped on processors without AVX.
void clear_upper_vector_state();

}  // namespace protocol::detail
