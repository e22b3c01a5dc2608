// Process-wide services reached by type.
//
// A long-lived service (logger, error handler, engine, reader, ...) derives
// from tk_singleton<T>; the first object of T constructed becomes the
// registered instance until that object is destroyed.
#pragma once

#include "TK/tk_assert.h"

template <typename T>
class tk_singleton {
 public:
  tk_singleton() {
    // Kept as the base: during this constructor the object is not a T yet.
    if (s_instance == nullptr) s_instance = this;
  }
  // Another object of T dying leaves the registered one in place.
  virtual ~tk_singleton() {
    if (s_instance == this) s_instance = nullptr;
  }

  tk_singleton(const tk_singleton&) = delete;
  tk_singleton& operator=(const tk_singleton&) = delete;

  // The registered object; an internal error when there is none.
  static T* ptr() {
    TK_ASSERT(s_instance != nullptr, "tk_singl", 64);
    return static_cast<T*>(s_instance);
  }
  static T& instance() {
    TK_ASSERT(s_instance != nullptr, "tk_singl", 71);
    return *static_cast<T*>(s_instance);
  }

  // Whether an object is registered, for code that may run without it.
  static bool has() { return s_instance != nullptr; }
  // The registered object or null.
  static T* get_if() { return static_cast<T*>(s_instance); }

 private:
  static inline tk_singleton* s_instance = nullptr;
};
