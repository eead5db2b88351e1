// The threads the engine holds at most at once. A web build makes them all before the page
// starts (its thread pool's size is read from here): a browser creates a thread only between
// frames, so one asked for beyond the pool starts late, and nothing may wait on it meanwhile.
// A test plays start-up, home and a level and checks that the peak stays within the pool.
#pragma once

namespace xq {

// Pictures decoded ahead while the window opens.
constexpr int kDecodeThreads = 2;
// Every thread of the engine: the decoders, the worker jobs (tactics, the computer's search)
// and the HTTP transfers.
constexpr int kThreadPoolSize = 6;

}  // namespace xq
