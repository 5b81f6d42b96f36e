#pragma once

namespace jz::test {

// Makes every pwrite of the test program fail with EIO, or work again: a disk
// that stops taking writes in the middle of an in-place write and its
// roll-back alike. A test program that calls this gets a pwrite of its own
// in front of the C library's; it passes every call on while not failing.
void SetPwriteFailing(bool failing);

// Runs f with every pwrite failing and returns what f returns.
template <class F>
auto WithPwriteFailing(F&& f) {
  struct TRestore {
    ~TRestore() { SetPwriteFailing(false); }
  } restore;
  SetPwriteFailing(true);
  return f();
}

}  // namespace jz::test
