/*
 * Move-only owner of one GObject reference. adopt takes over a reference the caller already holds,
 * and retain adds one with g_object_ref. reset, a move-assignment or destruction drops it with
 * g_object_unref. Copying is deleted, so each reference is released exactly once.
 */
#pragma once
#include <glib-object.h>

#include <utility>

namespace orv::host::gtk {

// Owns one reference to a GObject.
template <typename T>
class GObjectRef {
 public:
  GObjectRef() = default;
  static GObjectRef adopt(T* object) { return GObjectRef(object); }
  static GObjectRef retain(T* object) {
    if (object) g_object_ref(object);
    return GObjectRef(object);
  }
  GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectRef& operator=(GObjectRef&& other) noexcept {
    if (this != &other) {
      // The held reference is dropped before other's is taken over. The self check keeps a
      // self-move from releasing the object it keeps.
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
  ~GObjectRef() { reset(); }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() {
    if (object_) g_object_unref(std::exchange(object_, nullptr));
  }

 private:
  explicit GObjectRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

}  // namespace orv::host::gtk
