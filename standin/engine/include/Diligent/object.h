// Reference counting. Any thread may add or drop a reference; what the GPU still uses is freed once it has finished.
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include <Diligent/forward.h>

namespace Diligent {

class IObject {
 public:
  IObject(const IObject&) = delete;
  IObject& operator=(const IObject&) = delete;

  void AddRef() { owner_->references_.fetch_add(1, std::memory_order_relaxed); }
  void Release() {
    if (owner_->references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete owner_;
  }

 protected:
  IObject() = default;
  virtual ~IObject() = default;

  // Makes this object a part of `owner`, which destroys it: a reference to either keeps both.
  void ShareLifetimeWith(IObject& owner) { owner_ = &owner; }

 private:
  template <class T>
  friend class RefCntWeakPtr;

  IObject* owner_ = this;
  std::atomic<uint32_t> references_ = 0;
  std::shared_ptr<const void> alive_ = std::make_shared<char>();
};

// A counted reference. It converts to the plain pointer, and `&reference` is the out argument of a Create call.
template <class T>
class RefCntAutoPtr {
 public:
  RefCntAutoPtr() = default;
  RefCntAutoPtr(std::nullptr_t) {}
  RefCntAutoPtr(T* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  RefCntAutoPtr(const RefCntAutoPtr& other) : RefCntAutoPtr(other.object_) {}
  RefCntAutoPtr(RefCntAutoPtr&& other) noexcept : object_(other.Detach()) {}
  template <class U>
  requires std::convertible_to<U*, T*> RefCntAutoPtr(const RefCntAutoPtr<U>& other) : RefCntAutoPtr(other.RawPtr()) {}
  ~RefCntAutoPtr() { Release(); }

  RefCntAutoPtr& operator=(RefCntAutoPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  void Release() {
    if (T* object = Detach()) object->Release();
  }
  // Hands the reference to the caller.
  [[nodiscard]] T* Detach() { return std::exchange(object_, nullptr); }

  T* RawPtr() const { return object_; }
  operator T*() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  // Drops the object held so far.
  T** operator&() {
    Release();
    return &object_;
  }

 private:
  T* object_ = nullptr;
};

// Tells whether an object still exists, without keeping it.
template <class T>
class RefCntWeakPtr {
 public:
  RefCntWeakPtr() = default;
  explicit RefCntWeakPtr(T* object) {
    if (object) alive_ = object->alive_;
  }

  bool IsValid() const { return !alive_.expired(); }

 private:
  std::weak_ptr<const void> alive_;
};

// Another interface of the same object; null when it has none such, or for a null object.
template <class Interface>
Interface* QueryInterface(IObject* object) {
  return dynamic_cast<Interface*>(object);
}

// An object of a render device. Its description's name is copied at creation.
class IDeviceObject : public IObject {};

class IDataBlob : public IObject {
 public:
  virtual const void* GetConstDataPtr() const = 0;
  virtual size_t GetSize() const = 0;
};

}  // namespace Diligent
